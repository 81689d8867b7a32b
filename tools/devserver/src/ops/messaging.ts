// Conversations and messages: posting with replies, tags, attachments and mentions; editing and
// deleting one's own; reactions counted across people; threads, pins, forwarding and clearing.
// Every change is announced on the event stream to the members of the project's workspace.
import type {
  Conversation,
  ForwardRef,
  Mention,
  ParentRef,
  Project,
} from "../../../../apps/web/src/core/records";
import { type Ctx, optText, optTextList, param, type Routes, text } from "../context";
import { badRequest, forbidden, HttpError } from "../http";
import { newId, type StoredMessage, type StoredUser } from "../state";
import type { Store } from "../store";
import { membersOf } from "./workspaces";

const PAGE_SIZE = 50;
const MAX_ATTACHMENTS = 20;
const TYPED_MENTION = /@(user|agent):([A-Za-z0-9][\w.-]{0,59})/g;
const BARE_MENTION = /@([A-Za-z0-9][\w.-]{0,59})(?![\w@.:-])/g;

const handle = (name: string) => name.trim().toLowerCase().replace(/\s+/g, "-");

/**
 * The people a text refers to: "@user:<handle>" (resolved or not) and bare "@<handle>" when it
 * names a member. A handle is the name in lower case with blanks written as "-".
 */
export function findMentions(store: Store, workspaceId: string, body: string): Mention[] {
  const members = membersOf(store, workspaceId).map((m) => m.user);
  const lookup = (ref: string) => {
    const wanted = ref.toLowerCase();
    return members.find((u) => handle(u.name) === wanted || u.name.toLowerCase() === wanted);
  };
  const out: Mention[] = [];
  const seen = new Set<string>();
  const add = (mention: Mention) => {
    const key = `${mention.kind}:${mention.ref.toLowerCase()}`;
    if (seen.has(key)) return;
    seen.add(key);
    out.push(mention);
  };
  for (const [, kind, ref] of body.matchAll(TYPED_MENTION)) {
    const user = kind === "user" ? lookup(ref as string) : undefined;
    add({
      kind: kind as string,
      ref: ref as string,
      id: user?.id ?? "",
      label: user?.name ?? (ref as string),
      found: user !== undefined,
    });
  }
  for (const [, ref] of body.matchAll(BARE_MENTION)) {
    const user = lookup(ref as string);
    if (user) add({ kind: "user", ref: ref as string, id: user.id, label: user.name, found: true });
  }
  return out;
}

function parentRef(store: Store, parentId: string | undefined): ParentRef | null {
  if (!parentId) return null;
  const parent = store.state.messages.find((m) => m.id === parentId);
  if (!parent) return null;
  return {
    id: parent.id,
    author: parent.author.name,
    preview: parent.body.slice(0, 140),
    deleted: false,
  };
}

function attachmentsFor(store: Store, project: Project, ids: string[] | undefined) {
  if (!ids) return [];
  if (ids.length > MAX_ATTACHMENTS)
    throw badRequest(`At most ${MAX_ATTACHMENTS} files per message`);
  return ids.flatMap((id) => {
    const attachment = store.state.attachments[id];
    if (!attachment || attachment.project_id !== project.id) return [];
    const { url: _, ...rest } = attachment;
    return [rest];
  });
}

/** Announces a message to every member; each receives its own `mine` on the reactions. */
function announce(store: Store, project: Project, type: string, message: StoredMessage) {
  store.emit(project, type, (userId) => ({
    conversation_id: message.conversation_id,
    message: store.present(message, userId),
  }));
}

function announceThread(store: Store, conversationId: string, type: string) {
  const thread = store.threadOfConversation(conversationId);
  if (!thread) return;
  const parent = store.state.conversations.find((c) => c.id === thread.parent_conversation);
  const project = parent && store.state.projects.find((p) => p.id === parent.project_id);
  if (!project) return;
  store.emit(project, type, {
    conversation_id: thread.parent_conversation,
    parent_message_id: thread.parent_message_id,
    thread: store.threadView(thread),
  });
}

/** Appends a message and announces it; shared by posting, threads and forwarding. */
export function appendMessage(
  store: Store,
  project: Project,
  conversation: Conversation,
  author: StoredUser,
  fields: Partial<StoredMessage> & { body: string },
): StoredMessage {
  const message: StoredMessage = {
    id: newId(),
    conversation_id: conversation.id,
    author: store.author(author),
    tags: [],
    parent: null,
    mentions: findMentions(store, project.workspace_id, fields.body),
    attachments: [],
    created_at: store.now(),
    edited_at: null,
    agent_read: false,
    ...fields,
  };
  store.state.messages.push(message);
  store.changed();
  announce(store, project, "message.created", message);
  if (conversation.kind === "thread") announceThread(store, conversation.id, "thread.updated");
  return message;
}

function listMessages(ctx: Ctx) {
  const { store, query } = ctx;
  const { conversation } = store.conversation(param(ctx, "conversationId"), ctx.user);
  const tag = query.get("tag") || undefined;
  const limitText = query.get("limit");
  const limit = limitText === null || limitText === "" ? PAGE_SIZE : Number(limitText);
  if (!Number.isInteger(limit) || limit < 0) throw badRequest("limit must be a whole number");
  const list = store
    .messagesIn(conversation.id)
    .filter((m) => !tag || (m.tags ?? []).includes(tag))
    // A stable sort: equal times keep their posting order.
    .sort((a, b) => (a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : 0));
  const before = query.get("before");
  const at = before ? list.findIndex((m) => m.id === before) : -1;
  const end = at >= 0 ? at : list.length;
  const start = Math.max(0, end - limit);
  return {
    messages: list.slice(start, end).map((m) => store.present(m, ctx.user.id)),
    has_more: start > 0,
  };
}

async function postMessage(ctx: Ctx) {
  const { store, user } = ctx;
  const { conversation, project } = store.conversation(param(ctx, "conversationId"), user);
  const body = await ctx.json();
  const textBody = text(body, "body");
  const attachments = attachmentsFor(store, project, optTextList(body, "attachment_ids"));
  if (textBody.trim() === "" && attachments.length === 0) throw badRequest("message is empty");
  const tags = (optTextList(body, "tags") ?? [])
    .map((t) => t.trim().toLowerCase())
    .filter((t, i, all) => t !== "" && all.indexOf(t) === i);
  const message = appendMessage(store, project, conversation, user, {
    body: textBody,
    tags,
    parent: parentRef(store, optText(body, "parent_id")),
    attachments,
  });
  return store.present(message, user.id);
}

function ownMessage(ctx: Ctx, verb: "edited" | "deleted") {
  const found = ctx.store.message(param(ctx, "id"), ctx.user);
  if (found.message.author.id !== ctx.user.id) {
    throw forbidden(`Only the author can ${verb === "edited" ? "edit" : "delete"} a message`);
  }
  if (found.message.agent_read) {
    throw new HttpError(409, `An agent has read this message - it can no longer be ${verb}.`);
  }
  return found;
}

async function editMessage(ctx: Ctx) {
  const { store } = ctx;
  const { message, project } = ownMessage(ctx, "edited");
  const body = await ctx.json();
  const textBody = text(body, "body");
  // The edit box sends the files attached while editing; they join the existing ones.
  const added = attachmentsFor(store, project, optTextList(body, "attachment_ids")).filter(
    (a) => !message.attachments.some((b) => b.id === a.id),
  );
  message.body = textBody;
  message.attachments = [...message.attachments, ...added];
  message.mentions = findMentions(store, project.workspace_id, textBody);
  message.edited_at = store.now();
  const replies = store.state.messages.filter((m) => m.parent?.id === message.id);
  for (const reply of replies) if (reply.parent) reply.parent.preview = textBody.slice(0, 140);
  store.changed();
  announce(store, project, "message.updated", message);
  for (const reply of replies) announce(store, project, "message.updated", reply);
  return store.present(message, ctx.user.id);
}

function deleteMessage(ctx: Ctx) {
  const { store } = ctx;
  const { message, conversation, project } = ownMessage(ctx, "deleted");
  store.state.messages = store.state.messages.filter((m) => m.id !== message.id);
  delete store.state.reactions[message.id];
  const replies = store.state.messages.filter((m) => m.parent?.id === message.id);
  for (const reply of replies) if (reply.parent) reply.parent.deleted = true;
  store.changed();
  store.emit(project, "message.deleted", {
    conversation_id: conversation.id,
    message_id: message.id,
  });
  for (const reply of replies) announce(store, project, "message.updated", reply);
  if (conversation.kind === "thread") announceThread(store, conversation.id, "thread.updated");
}

async function toggleReaction(ctx: Ctx) {
  const { store, user } = ctx;
  const { message, project } = store.message(param(ctx, "id"), user);
  const emoji = text(await ctx.json(), "emoji").trim();
  if (emoji === "" || emoji.length > 32) throw badRequest("emoji must be one emoji");
  const list = store.state.reactions[message.id] ?? [];
  let entry = list.find((r) => r.emoji === emoji);
  if (!entry) {
    entry = { emoji, user_ids: [] };
    list.push(entry);
  }
  if (entry.user_ids.includes(user.id))
    entry.user_ids = entry.user_ids.filter((id) => id !== user.id);
  else entry.user_ids.push(user.id);
  store.state.reactions[message.id] = list.filter((r) => r.user_ids.length > 0);
  store.changed();
  store.emit(project, "reaction.updated", (userId) => ({
    conversation_id: message.conversation_id,
    message_id: message.id,
    reactions: store.reactionsFor(message.id, userId),
  }));
  return { reactions: store.reactionsFor(message.id, user.id) };
}

function markMessageRead(ctx: Ctx) {
  const { store, user } = ctx;
  const { message } = store.message(param(ctx, "id"), user);
  const read = store.state.read_messages[user.id] ?? [];
  if (!read.includes(message.id)) read.push(message.id);
  store.state.read_messages[user.id] = read;
  store.changed();
}

function markConversationRead(ctx: Ctx) {
  const { store, user } = ctx;
  const { conversation } = store.conversation(param(ctx, "id"), user);
  const marks = store.state.read_marks[user.id] ?? {};
  marks[conversation.id] = store.now();
  store.state.read_marks[user.id] = marks;
  store.changed();
}

function clearConversation(ctx: Ctx) {
  const { store, user } = ctx;
  const { conversation, project } = store.conversation(param(ctx, "id"), user);
  store.requireManager(
    project.workspace_id,
    user,
    "Only workspace owners and admins can clear the chat.",
  );
  const before = store.state.messages.length;
  store.state.messages = store.state.messages.filter((m) => m.conversation_id !== conversation.id);
  const cleared = before - store.state.messages.length;
  if (cleared > 0) {
    store.changed();
    store.emit(project, "conversation.cleared", { conversation_id: conversation.id, cleared });
  }
  return { cleared };
}

async function createThread(ctx: Ctx) {
  const { store, user } = ctx;
  const { message, conversation, project } = store.message(param(ctx, "messageId"), user);
  if (conversation.kind === "thread") throw badRequest("threads cannot be nested");
  const existing = store.threadUnder(message.id);
  if (existing) return { thread: store.threadView(existing) };
  const given = optText(await ctx.json(), "title")?.trim() ?? "";
  const title = given || message.body.slice(0, 80).trim() || null;
  const thread = {
    id: newId(),
    parent_message_id: message.id,
    parent_conversation: conversation.id,
    title,
    created_at: store.now(),
    created_by: user.name,
  };
  store.state.threads.push(thread);
  store.state.conversations.push({
    id: thread.id,
    project_id: project.id,
    kind: "thread",
    issue_id: null,
    created_at: thread.created_at,
  });
  appendMessage(store, project, conversation, user, {
    body: title ? `started a thread: ${title}` : "started a thread",
    mentions: [{ kind: "thread", ref: thread.id, id: thread.id, label: title ?? "", found: true }],
  });
  const view = store.threadView(thread);
  store.emit(project, "thread.created", {
    conversation_id: conversation.id,
    parent_message_id: message.id,
    thread: view,
  });
  return { thread: view };
}

function listThreads(ctx: Ctx) {
  const { store } = ctx;
  const project = store.project(param(ctx, "projectId"), ctx.user);
  const own = new Set(
    store.state.conversations.filter((c) => c.project_id === project.id).map((c) => c.id),
  );
  const views = store.state.threads
    .filter((t) => own.has(t.parent_conversation))
    .map((t) => store.threadView(t));
  const key = (v: (typeof views)[number]) => v.last_reply_at ?? v.created_at;
  views.sort((a, b) => (key(a) < key(b) ? 1 : key(a) > key(b) ? -1 : 0));
  return { threads: views };
}

function pinMessage(ctx: Ctx) {
  const { store } = ctx;
  const { message, project } = store.message(param(ctx, "id"), ctx.user);
  message.pinned_at = ctx.req.method === "DELETE" ? null : store.now();
  store.changed();
  announce(store, project, "message.updated", message);
  return store.present(message, ctx.user.id);
}

function listPins(ctx: Ctx) {
  const { store } = ctx;
  const { conversation } = store.conversation(param(ctx, "conversationId"), ctx.user);
  const pinned = store.messagesIn(conversation.id).filter((m) => m.pinned_at);
  pinned.sort((a, b) => ((a.pinned_at ?? "") < (b.pinned_at ?? "") ? 1 : -1));
  return { messages: pinned.map((m) => store.present(m, ctx.user.id)) };
}

async function forwardMessage(ctx: Ctx) {
  const { store, user } = ctx;
  const { message, conversation } = store.message(param(ctx, "id"), user);
  const target = store.project(text(await ctx.json(), "project_id"), user);
  const origin: ForwardRef = message.forwarded ?? {
    message_id: message.id,
    conversation_id: conversation.id,
    project_id: conversation.project_id,
    author: message.author.name,
  };
  const copy = appendMessage(store, target, store.conversationFor(target.id, null), user, {
    body: message.body,
    attachments: message.attachments.map((a) => ({ ...a })),
    forwarded: { ...origin },
  });
  return { message: store.present(copy, user.id) };
}

export function messagingRoutes(): Routes {
  return {
    listMessages: { run: listMessages },
    postMessage: { run: postMessage },
    editMessage: { run: editMessage },
    deleteMessage: { run: deleteMessage },
    toggleReaction: { run: toggleReaction },
    markMessageRead: { run: markMessageRead },
    markConversationRead: { run: markConversationRead },
    clearConversation: { run: clearConversation },
    createThread: { run: createThread },
    listThreads: { run: listThreads },
    pinMessage: { run: pinMessage },
    listPins: { run: listPins },
    forwardMessage: { run: forwardMessage },
  };
}
