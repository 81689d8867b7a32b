// Local conversations and messages: paging, replies, threads, pins, forwarding and reactions.
// Every change is saved at once and announced on the bus with the event a server sends for it.

import type {
  Conversation,
  ForwardRef,
  Id,
  Message,
  ParentRef,
  Reaction,
  Thread,
  ThreadSummary,
  ThreadView,
} from "../core/records";
import { announce, type LocalContext, localAuthor } from "./context";
import { notFound, refused } from "./errors";
import { indexOf } from "./indexes";
import type { LocalDocument } from "./persistence";

const DEFAULT_PAGE_SIZE = 50;

/** The first `n` characters (code points, so no emoji is cut in half). */
export function firstChars(text: string, n: number): string {
  if (text.length <= n) return text;
  return Array.from(text).slice(0, n).join("");
}

/** The project a conversation belongs to, or "" when the conversation is unknown. */
export function projectOfConversation(doc: LocalDocument, conversationId: Id): string {
  return indexOf(doc).projectOf(conversationId);
}

/**
 * A project's own conversation (issue id null) or an issue's conversation. Thread and brief
 * conversations never count: a brief about an issue carries the issue's id, and its comments
 * must not become the issue's chat.
 */
export function findConversation(
  doc: LocalDocument,
  projectId: Id,
  issueId: Id | null,
): Conversation | undefined {
  return doc.conversations.find(
    (c) =>
      c.kind !== "thread" &&
      c.kind !== "brief" &&
      c.project_id === projectId &&
      (c.issue_id ?? null) === issueId,
  );
}

/** Finds the conversation, or makes and saves it. Neither the project nor the issue is checked. */
export function findOrMakeConversation(
  ctx: LocalContext,
  projectId: Id,
  issueId: Id | null = null,
): Conversation {
  const doc = ctx.store.document;
  const found = findConversation(doc, projectId, issueId);
  if (found) return found;
  const conversation: Conversation = {
    id: ctx.newId(),
    project_id: projectId,
    kind: issueId ? "issue" : "project",
    issue_id: issueId,
    created_at: ctx.clock(),
  };
  doc.conversations.push(conversation);
  ctx.store.save();
  return conversation;
}

function parentReference(doc: LocalDocument, parentId: Id | null | undefined): ParentRef | null {
  if (!parentId) return null;
  const parent = indexOf(doc).message(parentId);
  if (!parent) return null;
  return {
    id: parent.id,
    author: parent.author.name,
    preview: firstChars(parent.body, 140),
    deleted: false,
  };
}

export function threadView(doc: LocalDocument, thread: Thread): ThreadView {
  const index = indexOf(doc);
  const replies = index.messagesOf(thread.id);
  const reply_count = replies.length;
  const last_reply_at = replies.at(-1)?.created_at ?? null;
  const parent = index.message(thread.parent_message_id);
  return {
    ...thread,
    reply_count,
    created_by: doc.user.name,
    parent: parent
      ? { author: parent.author.name, preview: firstChars(parent.body, 160) }
      : { author: "Deleted", preview: "Original message was deleted" },
    last_reply_at,
  };
}

/** Copies of the messages, each with the summary of the thread started under it (or null). */
function withThreadSummaries(doc: LocalDocument, messages: readonly Message[]): Message[] {
  const index = indexOf(doc);
  return messages.map((m) => {
    const t = index.threadUnder(m.id);
    const thread: ThreadSummary | null = t
      ? { id: t.id, title: t.title, reply_count: index.messagesOf(t.id).length }
      : null;
    return { ...m, thread };
  });
}

function threadOfConversation(doc: LocalDocument, conversationId: Id): Thread | undefined {
  return indexOf(doc).thread(conversationId);
}

export function messagingOperations(ctx: LocalContext) {
  const { store } = ctx;
  const doc = () => store.document;

  function findMessage(id: Id): Message {
    const message = indexOf(doc()).message(id);
    if (!message) throw notFound();
    return message;
  }

  function announceMessage(type: "message.created" | "message.updated", message: Message) {
    announce(ctx, type, projectOfConversation(doc(), message.conversation_id), {
      conversation_id: message.conversation_id,
      message,
    });
  }

  /** After a change inside a thread's conversation, tells the parent conversation's view. */
  function announceThreadChange(conversationId: Id) {
    const thread = threadOfConversation(doc(), conversationId);
    if (!thread) return;
    announce(ctx, "thread.updated", projectOfConversation(doc(), thread.parent_conversation), {
      conversation_id: thread.parent_conversation,
      parent_message_id: thread.parent_message_id,
      thread: threadView(doc(), thread),
    });
  }

  return {
    async projectConversation(projectId: Id): Promise<Conversation> {
      return findOrMakeConversation(ctx, projectId, null);
    },

    async listMessages(
      conversationId: Id,
      options: { limit?: number; before?: string; tag?: string } = {},
    ): Promise<{ messages: Message[]; has_more: boolean }> {
      const { tag, before } = options;
      const index = indexOf(doc());
      const all = index.messagesOf(conversationId);
      let list = tag ? all.filter((m) => (m.tags ?? []).includes(tag)) : all;
      // Messages are posted in time order, so the list is nearly always sorted already; the sort
      // is stable, so equal times keep posting order.
      // Times never change once posted, so the index knows which conversations need the sort.
      if (!index.inTimeOrder(conversationId)) {
        list = [...list].sort((a, b) =>
          a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : 0,
        );
      }
      let end = list.length;
      const pivot = before ? index.message(before) : undefined;
      if (pivot) {
        const at = list.indexOf(pivot);
        if (at >= 0) end = at;
      }
      const size = options.limit ?? DEFAULT_PAGE_SIZE;
      const start = Math.max(0, end - size);
      return {
        messages: withThreadSummaries(doc(), list.slice(start, end)),
        has_more: start > 0,
      };
    },

    async postMessage(
      conversationId: Id,
      body: string,
      attachmentIds?: Id[] | null,
      parentId?: Id | null,
      tags?: string[] | null,
    ): Promise<Message> {
      const d = doc();
      const attachments = [];
      for (const id of attachmentIds ?? []) {
        const record = d.attachments[id];
        if (!record) continue;
        const { url: _url, ...withoutURL } = record;
        attachments.push(withoutURL);
      }
      const message: Message = {
        id: ctx.newId(),
        conversation_id: conversationId,
        author: localAuthor(store),
        body,
        tags: tags ? [...tags] : [],
        parent: parentReference(d, parentId),
        attachments,
        reactions: [],
        created_at: ctx.clock(),
        edited_at: null,
        agent_read: false,
      };
      d.messages.push(message);
      store.save();
      announceMessage("message.created", message);
      announceThreadChange(conversationId);
      return message;
    },

    async editMessage(messageId: Id, body: string, _attachmentIds?: Id[]): Promise<Message> {
      const message = findMessage(messageId);
      message.body = body;
      indexOf(doc()).bodyChanged(message);
      message.edited_at = ctx.clock();
      const preview = firstChars(body, 140);
      const replies = doc().messages.filter((m) => m.parent?.id === messageId);
      for (const reply of replies) if (reply.parent) reply.parent.preview = preview;
      store.save();
      announceMessage("message.updated", message);
      for (const reply of replies) announceMessage("message.updated", reply);
      return message;
    },

    async deleteMessage(messageId: Id): Promise<void> {
      const message = findMessage(messageId);
      const d = doc();
      d.messages.splice(d.messages.indexOf(message), 1);
      indexOf(d).forgetMessages();
      delete d.myReactions[messageId];
      const replies = d.messages.filter((m) => m.parent?.id === messageId);
      for (const reply of replies) if (reply.parent) reply.parent.deleted = true;
      store.save();
      announce(ctx, "message.deleted", projectOfConversation(d, message.conversation_id), {
        conversation_id: message.conversation_id,
        message_id: messageId,
      });
      for (const reply of replies) announceMessage("message.updated", reply);
      announceThreadChange(message.conversation_id);
    },

    async clearConversation(conversationId: Id): Promise<{ cleared: number }> {
      const d = doc();
      const kept: Message[] = [];
      for (const m of d.messages) {
        if (m.conversation_id !== conversationId) kept.push(m);
        else delete d.myReactions[m.id];
      }
      const cleared = d.messages.length - kept.length;
      d.messages = kept;
      store.save();
      if (cleared > 0) {
        announce(ctx, "conversation.cleared", projectOfConversation(d, conversationId), {
          conversation_id: conversationId,
          cleared,
        });
      }
      return { cleared };
    },

    async createThread(messageId: Id, title?: string | null): Promise<{ thread: ThreadView }> {
      const d = doc();
      const message = findMessage(messageId);
      const parentConversation = indexOf(d).conversation(message.conversation_id);
      if (!parentConversation) throw notFound();
      if (parentConversation.kind === "thread" || threadOfConversation(d, parentConversation.id)) {
        throw refused(400, "threads cannot be nested");
      }
      const existing = indexOf(d).threadUnder(messageId);
      if (existing) return { thread: threadView(d, existing) };

      const now = ctx.clock();
      const threadTitle = (title ?? "").trim() || firstChars(message.body, 80).trim() || null;
      const thread: Thread = {
        id: ctx.newId(),
        parent_message_id: messageId,
        parent_conversation: parentConversation.id,
        title: threadTitle,
        created_at: now,
      };
      d.threads.push(thread);
      d.conversations.push({
        id: thread.id,
        project_id: parentConversation.project_id,
        kind: "thread",
        issue_id: null,
        created_at: now,
      });
      const announcement: Message = {
        id: ctx.newId(),
        conversation_id: parentConversation.id,
        author: localAuthor(store),
        body: threadTitle ? `started a thread: ${threadTitle}` : "started a thread",
        parent: null,
        mentions: [
          { kind: "thread", ref: thread.id, id: thread.id, label: threadTitle ?? "", found: true },
        ],
        attachments: [],
        reactions: [],
        created_at: now,
        edited_at: null,
        agent_read: false,
        forwarded: null,
      };
      d.messages.push(announcement);
      store.save();
      const view = threadView(d, thread);
      // The announcement is announced too, so an open view shows the thread line at once, as it
      // does against a server.
      announceMessage("message.created", announcement);
      announce(ctx, "thread.created", parentConversation.project_id, {
        conversation_id: parentConversation.id,
        parent_message_id: messageId,
        thread: view,
      });
      return { thread: view };
    },

    async listThreads(projectId: Id): Promise<{ threads: ThreadView[] }> {
      const d = doc();
      const views = d.threads
        .filter((t) => projectOfConversation(d, t.parent_conversation) === projectId)
        .map((t) => threadView(d, t));
      const key = (v: ThreadView) => v.last_reply_at ?? v.created_at;
      views.sort((a, b) => (key(a) > key(b) ? -1 : key(a) < key(b) ? 1 : 0));
      return { threads: views };
    },

    async pinMessage(messageId: Id, pinned: boolean): Promise<Message> {
      const message = findMessage(messageId);
      message.pinned_at = pinned ? ctx.clock() : null;
      store.save();
      announceMessage("message.updated", message);
      return message;
    },

    async listPins(conversationId: Id): Promise<{ messages: Message[] }> {
      const pinned = indexOf(doc())
        .messagesOf(conversationId)
        .filter((m) => m.pinned_at);
      const at = (m: Message) => m.pinned_at ?? "";
      pinned.sort((a, b) => (at(a) > at(b) ? -1 : at(a) < at(b) ? 1 : 0));
      return { messages: withThreadSummaries(doc(), pinned) };
    },

    async forwardMessage(messageId: Id, projectId: Id): Promise<{ message: Message }> {
      const original = findMessage(messageId);
      const target = findOrMakeConversation(ctx, projectId, null);
      const d = doc();
      let origin: ForwardRef;
      if (original.forwarded) {
        origin = original.forwarded;
      } else {
        origin = {
          message_id: original.id,
          conversation_id: original.conversation_id,
          author: original.author.name,
        };
        const originProject = projectOfConversation(d, original.conversation_id);
        if (originProject) origin.project_id = originProject;
      }
      const message: Message = {
        id: ctx.newId(),
        conversation_id: target.id,
        author: localAuthor(store),
        body: original.body,
        parent: null,
        attachments: original.attachments.map((a) => ({ ...a })),
        reactions: [],
        created_at: ctx.clock(),
        edited_at: null,
        agent_read: false,
        forwarded: { ...origin },
      };
      d.messages.push(message);
      store.save();
      announce(ctx, "message.created", projectId, { conversation_id: target.id, message });
      return { message };
    },

    async toggleReaction(messageId: Id, emoji: string): Promise<{ reactions: Reaction[] }> {
      const message = findMessage(messageId);
      const d = doc();
      const mine = d.myReactions[messageId] ?? [];
      d.myReactions[messageId] = mine;
      const at = mine.indexOf(emoji);
      if (at >= 0) mine.splice(at, 1);
      else mine.push(emoji);
      message.reactions = mine.map((e) => ({
        emoji: e,
        count: 1,
        mine: true,
        names: [d.user.name],
      }));
      store.save();
      announce(ctx, "reaction.updated", projectOfConversation(d, message.conversation_id), {
        conversation_id: message.conversation_id,
        message_id: messageId,
        reactions: message.reactions,
      });
      return { reactions: message.reactions };
    },
  };
}
