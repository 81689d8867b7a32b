// Lookups over the in-memory document, so that a lookup by id, a conversation's messages or a
// search does not scan every message. Kept in memory only, never stored. Each index follows the
// list it covers: appended records are added on the next lookup, and a list that was replaced or
// got shorter is indexed again, so an operation that only pushes needs to do nothing; one that
// removes from a list in place and appends before the next lookup calls `forgetMessages`.
import type { Conversation, Id, Message, Thread } from "../core/records";
import type { LocalDocument } from "./persistence";

interface ListIndex<T> {
  list: readonly T[];
  length: number;
}

interface MessageIndex extends ListIndex<Message> {
  byId: Map<Id, Message>;
  byConversation: Map<Id, Message[]>;
  /** Conversations with a message older than one posted before it (rare: an imported document). */
  outOfOrder: Set<Id>;
  /** Each message's body as last lowered, and the lowered text, by position in the list. */
  bodies: string[];
  lowered: string[];
  /** Every lowered body joined by SEPARATOR, for one fast scan, and where each one starts. */
  text: string;
  starts: number[];
}

const SEPARATOR = "\u0000";

interface ConversationIndex extends ListIndex<Conversation> {
  byId: Map<Id, Conversation>;
}

interface ThreadIndex extends ListIndex<Thread> {
  byId: Map<Id, Thread>;
  byParentMessage: Map<Id, Thread>;
}

const NONE: readonly Message[] = [];

/** The position of the last entry of an ascending list that is at most `value`. */
function lastAtOrBefore(sorted: readonly number[], value: number): number {
  let low = 0;
  let high = sorted.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if ((sorted[middle] as number) <= value) low = middle;
    else high = middle - 1;
  }
  return low;
}

function current<T, I extends ListIndex<T>>(
  index: I | undefined,
  list: readonly T[],
  fresh: () => I,
  add: (index: I, entry: T) => void,
): I {
  const usable = index && index.list === list && index.length <= list.length;
  const next = usable ? index : fresh();
  for (let i = next.length; i < list.length; i++) add(next, list[i] as T);
  next.length = list.length;
  return next;
}

export class DocumentIndex {
  private messages: MessageIndex | undefined;
  private conversations: ConversationIndex | undefined;
  private threads: ThreadIndex | undefined;

  constructor(private readonly document: LocalDocument) {}

  private doc(): LocalDocument {
    return this.document;
  }

  /** Builds every index now (at load), rather than on the first lookup. */
  build(): void {
    this.forgetMessages();
    this.messageIndex();
    this.conversationIndex();
    this.threadIndex();
  }

  /** After messages were removed in place: the next lookup indexes them again. */
  forgetMessages(): void {
    this.messages = undefined;
  }

  message(id: Id): Message | undefined {
    return this.messageIndex().byId.get(id);
  }

  /** The conversation's messages in stored (posting) order. Read-only. */
  messagesOf(conversationId: Id): readonly Message[] {
    return this.messageIndex().byConversation.get(conversationId) ?? NONE;
  }

  /** Whether the conversation's messages, in stored order, are also in time order. */
  inTimeOrder(conversationId: Id): boolean {
    return !this.messageIndex().outOfOrder.has(conversationId);
  }

  conversation(id: Id): Conversation | undefined {
    return this.conversationIndex().byId.get(id);
  }

  /** The project of a conversation, or "" when the conversation is unknown. */
  projectOf(conversationId: Id): string {
    return this.conversation(conversationId)?.project_id ?? "";
  }

  /** The thread whose own conversation has this id. */
  thread(id: Id): Thread | undefined {
    return this.threadIndex().byId.get(id);
  }

  /** The thread started under a message. */
  threadUnder(messageId: Id): Thread | undefined {
    return this.threadIndex().byParentMessage.get(messageId);
  }

  /** The messages, in stored order, whose body contains `query` (already lower case). */
  messagesContaining(query: string): Message[] {
    const index = this.messageIndex();
    const { list, bodies, lowered } = index;
    // Edited bodies are lowered again, and the joined text is then made anew.
    let edited = false;
    for (let i = 0; i < list.length; i++) {
      const body = (list[i] as Message).body;
      if (bodies[i] === body) continue;
      bodies[i] = body;
      lowered[i] = (body ?? "").toLowerCase();
      edited = true;
    }
    if (edited || index.starts.length > list.length) {
      index.text = "";
      index.starts = [];
    }
    for (let i = index.starts.length; i < list.length; i++) {
      index.starts.push(index.text.length + (i > 0 ? SEPARATOR.length : 0));
      index.text += (i > 0 ? SEPARATOR : "") + lowered[i];
    }
    if (query === "") return [...list];
    if (query.includes(SEPARATOR)) return list.filter((_, i) => lowered[i]?.includes(query));
    const found: Message[] = [];
    const { text, starts } = index;
    let from = text.indexOf(query);
    while (from >= 0) {
      const at = lastAtOrBefore(starts, from);
      found.push(list[at] as Message);
      const next = starts[at + 1];
      if (next === undefined) break;
      from = text.indexOf(query, next);
    }
    return found;
  }

  private messageIndex(): MessageIndex {
    this.messages = current(
      this.messages,
      this.doc().messages,
      () => ({
        list: this.doc().messages,
        length: 0,
        byId: new Map(),
        byConversation: new Map(),
        outOfOrder: new Set<Id>(),
        bodies: [],
        lowered: [],
        text: "",
        starts: [],
      }),
      (index, message) => {
        index.byId.set(message.id, message);
        index.bodies.push(message.body);
        index.lowered.push((message.body ?? "").toLowerCase());
        const list = index.byConversation.get(message.conversation_id);
        const last = list?.at(-1);
        if (last && last.created_at > message.created_at)
          index.outOfOrder.add(message.conversation_id);
        if (list) list.push(message);
        else index.byConversation.set(message.conversation_id, [message]);
      },
    );
    return this.messages;
  }

  private conversationIndex(): ConversationIndex {
    this.conversations = current(
      this.conversations,
      this.doc().conversations,
      () => ({ list: this.doc().conversations, length: 0, byId: new Map() }),
      (index, conversation) => {
        if (!index.byId.has(conversation.id)) index.byId.set(conversation.id, conversation);
      },
    );
    return this.conversations;
  }

  private threadIndex(): ThreadIndex {
    this.threads = current(
      this.threads,
      this.doc().threads,
      () => ({ list: this.doc().threads, length: 0, byId: new Map(), byParentMessage: new Map() }),
      (index, thread) => {
        if (!index.byId.has(thread.id)) index.byId.set(thread.id, thread);
        if (!index.byParentMessage.has(thread.parent_message_id)) {
          index.byParentMessage.set(thread.parent_message_id, thread);
        }
      },
    );
    return this.threads;
  }
}

const indexes = new WeakMap<LocalDocument, DocumentIndex>();

/** The index of a document, made on first use. */
export function indexOf(doc: LocalDocument): DocumentIndex {
  let index = indexes.get(doc);
  if (!index) {
    index = new DocumentIndex(doc);
    indexes.set(doc, index);
  }
  return index;
}
