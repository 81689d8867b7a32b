// What concerns the signed-in person across projects: unread counts, the mentions inbox, search
// and the profiles of people who share a workspace with them.
import type { InboxMention, SearchResults } from "../../../../apps/web/src/core/records";
import { type Ctx, param, type Routes } from "../context";
import { notFound } from "../http";
import type { StoredMessage } from "../state";
import type { Store } from "../store";
import { FILE_PATH } from "./files";
import { pendingReviewCounts } from "./reviews";

/** Whether the reader has read the message: marked singly, or covered by a conversation mark. */
function isRead(store: Store, userId: string, message: StoredMessage): boolean {
  if (store.state.read_messages[userId]?.includes(message.id)) return true;
  const mark = store.state.read_marks[userId]?.[message.conversation_id];
  return mark !== undefined && message.created_at <= mark;
}

/** Messages by others in each project's main chat that the reader has not read. */
function unread(ctx: Ctx) {
  const { store, user } = ctx;
  const counts: Record<string, number> = {};
  for (const project of store.projectsOf(user.id)) {
    const main = store.state.conversations.find(
      (c) => c.project_id === project.id && c.kind === "project",
    );
    if (!main) continue;
    const n = store
      .messagesIn(main.id)
      .filter((m) => m.author.id !== user.id && !isRead(store, user.id, m)).length;
    if (n > 0) counts[project.id] = n;
  }
  return { unread: counts, reviews: pendingReviewCounts(store, user.id) };
}

/** Conversations of the reader's projects, by id. */
function visibleConversations(store: Store, userId: string) {
  const projects = new Set(store.projectsOf(userId).map((p) => p.id));
  return new Map(
    store.state.conversations.filter((c) => projects.has(c.project_id)).map((c) => [c.id, c]),
  );
}

function mentions(ctx: Ctx) {
  const { store, user } = ctx;
  const conversations = visibleConversations(store, user.id);
  const list: InboxMention[] = [];
  for (const m of store.state.messages) {
    const conversation = conversations.get(m.conversation_id);
    if (!conversation || m.author.id === user.id) continue;
    if (!m.mentions?.some((x) => x.kind === "user" && x.id === user.id)) continue;
    const entry: InboxMention = {
      id: m.id,
      project_id: conversation.project_id,
      issue_id: conversation.issue_id ?? null,
      conversation_kind: conversation.kind,
      is_read: isRead(store, user.id, m),
      author: { name: m.author.name, kind: m.author.kind, avatar: m.author.avatar_url ?? "" },
      body: m.body,
      created_at: m.created_at,
    };
    const thread = conversation.kind === "thread" && store.threadOfConversation(conversation.id);
    if (thread) entry.parent_message_id = thread.parent_message_id;
    list.push(entry);
  }
  list.sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0));
  return { mentions: list.slice(0, 100) };
}

function search(ctx: Ctx): SearchResults {
  const { store, user } = ctx;
  const q = (ctx.query.get("q") ?? "").toLowerCase();
  const has = (...texts: string[]) => texts.some((t) => t.toLowerCase().includes(q));
  const projects = store.projectsOf(user.id);
  const ids = new Set(projects.map((p) => p.id));
  const conversations = visibleConversations(store, user.id);
  return {
    messages: store.state.messages
      .filter((m) => conversations.has(m.conversation_id) && has(m.body))
      .map((m) => ({
        id: m.id,
        body: m.body,
        project_id: conversations.get(m.conversation_id)?.project_id ?? "",
        author: m.author.name,
        created_at: m.created_at,
      })),
    issues: store.state.issues
      .filter((i) => ids.has(i.project_id) && has(i.title, i.description, i.key))
      .map((i) => ({
        id: i.id,
        key: i.key,
        title: i.title,
        status: i.status,
        priority: i.priority,
        project_id: i.project_id,
      })),
    projects: projects.filter((p) => has(p.name, p.key)),
    todos: store.state.todos
      .filter((t) => ids.has(t.project_id) && has(t.content))
      .map((t) => ({ id: t.id, content: t.content, done: t.done, project_id: t.project_id })),
  };
}

/** A person as seen by the reader: only what lies in the workspaces they share. */
function userProfile(ctx: Ctx) {
  const { store, user: reader } = ctx;
  const person = store.user(param(ctx, "userId"));
  if (!person) throw notFound();
  const shared = store.state.workspaces.filter(
    (w) => store.isMember(w.id, reader.id) && store.isMember(w.id, person.id),
  );
  if (shared.length === 0) throw notFound();
  const sharedIds = new Set(shared.map((w) => w.id));
  const projects = store.state.projects.filter((p) => sharedIds.has(p.workspace_id));
  const projectName = new Map(projects.map((p) => [p.id, p.name]));
  const conversations = new Map(
    store.state.conversations.filter((c) => projectName.has(c.project_id)).map((c) => [c.id, c]),
  );
  const projectOf = (m: StoredMessage) => conversations.get(m.conversation_id)?.project_id ?? "";
  const messages = store.state.messages.filter((m) => conversations.has(m.conversation_id));
  const own = messages.filter((m) => m.author.id === person.id);
  const assigned = store.state.issues.filter(
    (i) => projectName.has(i.project_id) && i.assignee?.id === person.id,
  );
  const newestFirst = <T extends { created_at: string }>(list: T[]) =>
    [...list].sort((a, b) => (a.created_at < b.created_at ? 1 : -1));
  const avatar = person.avatar_url ?? "";
  return {
    user: {
      name: person.name,
      created_at: person.created_at,
      avatar_key: avatar.startsWith(FILE_PATH) ? avatar.slice(FILE_PATH.length) : "",
      name_color: person.name_color ?? "",
    },
    stats: { messages: own.length, issues: assigned.length },
    workspaces: shared.map((w) => ({
      name: w.name,
      role: store.role(w.id, person.id) ?? "member",
    })),
    issues: assigned.map((i) => ({
      id: i.id,
      project_id: i.project_id,
      key: i.key,
      title: i.title,
      status: i.status,
      updated_at: i.updated_at,
    })),
    mentions: newestFirst(
      messages.filter((m) => m.mentions?.some((x) => x.kind === "user" && x.id === person.id)),
    )
      .slice(0, 20)
      .map((m) => ({
        project_id: projectOf(m),
        author: { name: m.author.name, kind: m.author.kind },
        body: m.body,
        created_at: m.created_at,
      })),
    recent_messages: newestFirst(own)
      .slice(0, 20)
      .map((m) => ({
        project_id: projectOf(m),
        project: projectName.get(projectOf(m)) ?? "",
        body: m.body,
        created_at: m.created_at,
      })),
  };
}

export function personalRoutes(): Routes {
  return {
    unread: { run: unread },
    mentions: { run: mentions },
    search: { run: search },
    userProfile: { run: userProfile },
  };
}
