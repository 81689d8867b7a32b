// The message list as plain data: appends without duplicates, replacements, removals, and how
// each realtime event changes the list of the conversation on screen.
import type { TovraEvent } from "../../../core/events";
import type { Message, Reaction, ThreadSummary } from "../../../core/records";

export interface ListState {
  messages: Message[];
  hasMore: boolean;
}

/** What the view does besides changing its list. */
export interface Effects {
  markRead?: boolean;
  refetchPins?: boolean;
  refreshUnread?: boolean;
}

export interface EventOutcome {
  list: ListState;
  effects: Effects;
}

/** Whether a message belongs in a list filtered by `tag` (no filter admits everything). */
export function matchesTag(message: Pick<Message, "tags">, tag: string): boolean {
  return tag === "" || (message.tags ?? []).includes(tag);
}

export function appendUnlessListed(messages: readonly Message[], message: Message): Message[] {
  return messages.some((m) => m.id === message.id) ? messages.slice() : [...messages, message];
}

/** An earlier page before the list; messages already listed keep their place. */
export function prependPage(messages: readonly Message[], page: readonly Message[]): Message[] {
  const listed = new Set(messages.map((m) => m.id));
  return [...page.filter((m) => !listed.has(m.id)), ...messages];
}

/**
 * Puts `next` in place of the listed message with its id. Answers that do not carry the thread
 * summary (a pin announcement, some edit answers) keep the one already shown.
 */
export function replaceMessage(messages: readonly Message[], next: Message): Message[] {
  return messages.map((m) => {
    if (m.id !== next.id) return m;
    return "thread" in next ? next : { ...next, thread: m.thread ?? null };
  });
}

/** Removes a message; replies to it then quote a deleted message. */
export function removeMessage(messages: readonly Message[], id: string): Message[] {
  return messages
    .filter((m) => m.id !== id)
    .map((m) => (m.parent?.id === id ? { ...m, parent: { ...m.parent, deleted: true } } : m));
}

function patchMessage(
  messages: readonly Message[],
  id: string,
  patch: Partial<Message>,
): Message[] | undefined {
  if (!messages.some((m) => m.id === id)) return undefined;
  return messages.map((m) => (m.id === id ? { ...m, ...patch } : m));
}

function isMessage(value: unknown): value is Message {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as { id?: unknown }).id === "string" &&
    typeof (value as { author?: unknown }).author === "object"
  );
}

function text(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

function threadSummary(value: unknown): ThreadSummary | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const t = value as { id?: unknown; title?: unknown; reply_count?: unknown };
  if (typeof t.id !== "string") return undefined;
  return {
    id: t.id,
    title: typeof t.title === "string" ? t.title : null,
    reply_count: typeof t.reply_count === "number" ? t.reply_count : 0,
  };
}

/**
 * How an event changes the list of the view showing `conversationId` with the tag filter `tag`;
 * undefined when the view ignores it (another conversation, an unknown type, a message outside
 * the filter, a payload it cannot read).
 */
export function applyEvent(
  list: ListState,
  event: TovraEvent,
  conversationId: string,
  tag: string,
): EventOutcome | undefined {
  const data = event.data ?? {};
  if (data.conversation_id !== conversationId) return undefined;
  const keep = (messages: Message[] | undefined, effects: Effects = {}) =>
    messages ? { list: { ...list, messages }, effects } : undefined;

  switch (event.type) {
    case "message.created": {
      const message = data.message;
      if (!isMessage(message) || !matchesTag(message, tag)) return undefined;
      return keep(appendUnlessListed(list.messages, message), { markRead: true });
    }
    case "message.updated": {
      const message = data.message;
      if (!isMessage(message)) return undefined;
      const listed = list.messages.some((m) => m.id === message.id);
      const effects: Effects = "pinned_at" in message ? { refetchPins: true } : {};
      if (!listed) return effects.refetchPins ? { list, effects } : undefined;
      return keep(replaceMessage(list.messages, message), effects);
    }
    case "message.deleted": {
      const id = text(data.message_id);
      if (!id) return undefined;
      return keep(removeMessage(list.messages, id), { refetchPins: true });
    }
    case "conversation.cleared":
      return {
        list: { messages: [], hasMore: false },
        effects: { refetchPins: true, refreshUnread: true },
      };
    case "reaction.updated": {
      const id = text(data.message_id);
      if (!id) return undefined;
      const reactions = Array.isArray(data.reactions) ? (data.reactions as Reaction[]) : [];
      return keep(patchMessage(list.messages, id, { reactions }));
    }
    case "thread.created":
    case "thread.updated": {
      const id = text(data.parent_message_id);
      const thread = threadSummary(data.thread);
      if (!id || !thread) return undefined;
      return keep(patchMessage(list.messages, id, { thread }));
    }
    default:
      return undefined;
  }
}

/** The distinct tags of the loaded messages, sorted. */
export function loadedTags(messages: readonly Message[]): string[] {
  const tags = new Set<string>();
  for (const m of messages) for (const t of m.tags ?? []) tags.add(t);
  return [...tags].sort();
}
