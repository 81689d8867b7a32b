// The state with its clock, its change notice and the lookups every operation shares: who may see
// which record, and the values derived for a reader (reactions, thread summaries, workspaces).
import type {
  AuthorRef,
  Conversation,
  Message,
  Project,
  Reaction,
  Role,
  ThreadSummary,
  ThreadView,
  User,
  Workspace,
} from "../../../apps/web/src/core/records";
import type { EventFor, EventHub } from "./events";
import { forbidden, notFound } from "./http";
import {
  newId,
  type State,
  type StoredMessage,
  type StoredThread,
  type StoredUser,
  type StoredWorkspace,
} from "./state";

export type Clock = () => Date;

export type EmitObserver = (
  project: Project,
  type: string,
  data: Record<string, unknown> | ((userId: string) => Record<string, unknown>),
) => void;

export class Store {
  constructor(
    readonly state: State,
    private readonly clock: Clock,
    private readonly onChange: () => void,
    readonly events: EventHub,
  ) {}

  now(): string {
    return this.clock().toISOString();
  }

  nowMs(): number {
    return this.clock().getTime();
  }

  /** Call after every change of the state: it is then persisted (when a data file is set). */
  changed(): void {
    this.onChange();
  }

  // ---- people and workspaces ------------------------------------------------------------------

  user(id: string): StoredUser | undefined {
    return this.state.users.find((u) => u.id === id);
  }

  userByEmail(email: string): StoredUser | undefined {
    const wanted = email.trim().toLowerCase();
    return this.state.users.find((u) => u.email.toLowerCase() === wanted);
  }

  /** The user as the client sees it: without the password hash. */
  publicUser(user: StoredUser): User {
    const { password_hash: _, ...rest } = user;
    return rest;
  }

  role(workspaceId: string, userId: string): Role | undefined {
    return this.state.memberships.find(
      (m) => m.workspace_id === workspaceId && m.user_id === userId,
    )?.role;
  }

  isMember = (workspaceId: string, userId: string): boolean =>
    this.role(workspaceId, userId) !== undefined;

  workspaceFor(workspace: StoredWorkspace, userId: string): Workspace {
    return { ...workspace, role: this.role(workspace.id, userId) ?? "member" };
  }

  /** The user's workspaces in the order they joined them. */
  workspacesOf(userId: string): Workspace[] {
    return this.state.memberships
      .filter((m) => m.user_id === userId)
      .map((m) => this.state.workspaces.find((w) => w.id === m.workspace_id))
      .filter((w): w is StoredWorkspace => w !== undefined)
      .map((w) => this.workspaceFor(w, userId));
  }

  /** A workspace the user belongs to, else 404 (others' workspaces are not revealed). */
  workspace(id: string, user: User): StoredWorkspace {
    const workspace = this.state.workspaces.find((w) => w.id === id);
    if (!workspace || !this.isMember(id, user.id)) throw notFound();
    return workspace;
  }

  requireManager(workspaceId: string, user: User, message: string): void {
    const role = this.role(workspaceId, user.id);
    if (role !== "owner" && role !== "admin") throw forbidden(message);
  }

  // ---- records behind workspace membership ----------------------------------------------------

  project(id: string, user: User): Project {
    const project = this.state.projects.find((p) => p.id === id);
    if (!project || !this.isMember(project.workspace_id, user.id)) throw notFound();
    return project;
  }

  conversation(id: string, user: User): { conversation: Conversation; project: Project } {
    const conversation = this.state.conversations.find((c) => c.id === id);
    if (!conversation) throw notFound();
    return { conversation, project: this.project(conversation.project_id, user) };
  }

  message(
    id: string,
    user: User,
  ): { message: StoredMessage; conversation: Conversation; project: Project } {
    const message = this.state.messages.find((m) => m.id === id);
    if (!message) throw notFound();
    return { message, ...this.conversation(message.conversation_id, user) };
  }

  projectsOf(userId: string): Project[] {
    return this.state.projects.filter((p) => this.isMember(p.workspace_id, userId));
  }

  /** The project's own chat (or an issue's), made on first need. */
  conversationFor(projectId: string, issueId: string | null): Conversation {
    const found = this.state.conversations.find(
      (c) => c.kind !== "thread" && c.project_id === projectId && (c.issue_id ?? null) === issueId,
    );
    if (found) return found;
    const conversation: Conversation = {
      id: newId(),
      project_id: projectId,
      kind: issueId ? "issue" : "project",
      issue_id: issueId,
      created_at: this.now(),
    };
    this.state.conversations.push(conversation);
    this.changed();
    return conversation;
  }

  author(user: StoredUser): AuthorRef {
    return { kind: "user", id: user.id, name: user.name, avatar_url: user.avatar_url ?? null };
  }

  // ---- values derived for a reader ------------------------------------------------------------

  reactionsFor(messageId: string, readerId: string): Reaction[] {
    return (this.state.reactions[messageId] ?? [])
      .filter((r) => r.user_ids.length > 0)
      .map((r) => ({
        emoji: r.emoji,
        count: r.user_ids.length,
        mine: r.user_ids.includes(readerId),
        names: r.user_ids.map((id) => this.user(id)?.name ?? "Someone"),
      }));
  }

  threadUnder(messageId: string): StoredThread | undefined {
    return this.state.threads.find((t) => t.parent_message_id === messageId);
  }

  threadOfConversation(conversationId: string): StoredThread | undefined {
    return this.state.threads.find((t) => t.id === conversationId);
  }

  threadSummary(messageId: string): ThreadSummary | null {
    const thread = this.threadUnder(messageId);
    if (!thread) return null;
    return { id: thread.id, title: thread.title, reply_count: this.messagesIn(thread.id).length };
  }

  threadView(thread: StoredThread): ThreadView {
    const replies = this.messagesIn(thread.id);
    const parent = this.state.messages.find((m) => m.id === thread.parent_message_id);
    return {
      ...thread,
      reply_count: replies.length,
      parent: parent
        ? { author: parent.author.name, preview: parent.body.slice(0, 160) }
        : { author: "Deleted", preview: "Original message was deleted" },
      last_reply_at: replies.at(-1)?.created_at ?? null,
    };
  }

  messagesIn(conversationId: string): StoredMessage[] {
    return this.state.messages.filter((m) => m.conversation_id === conversationId);
  }

  /** A message as one reader receives it: reactions with `mine`, plus its thread summary. */
  present(message: StoredMessage, readerId: string, withThread = true): Message {
    const out: Message = { ...message, reactions: this.reactionsFor(message.id, readerId) };
    if (withThread) out.thread = this.threadSummary(message.id);
    return out;
  }

  // ---- events -----------------------------------------------------------------------------------

  /** Told of every event, after the event stream; outbound webhooks listen here. */
  readonly observers: EmitObserver[] = [];

  /** Sends an event to every signed-in member of the project's workspace. */
  emit(
    project: Project,
    type: string,
    data: Record<string, unknown> | ((userId: string) => Record<string, unknown>),
  ): void {
    const event: EventFor =
      typeof data === "function"
        ? (userId) => ({ type, project_id: project.id, data: data(userId) })
        : { type, project_id: project.id, data };
    this.events.publish(project.workspace_id, event);
    for (const observe of this.observers) observe(project, type, data);
  }
}
