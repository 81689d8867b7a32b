// The records the web client exchanges with the server and keeps in local mode.
// Keys are snake_case exactly as they travel on the wire. Identifiers are UUID strings;
// timestamps are ISO strings in the one form YYYY-MM-DDTHH:MM:SS.mmmZ and are ordered as text.

/** A UUID string in canonical lower-case form. */
export type Id = string;
/** An ISO 8601 UTC time with milliseconds, as made by `Date.prototype.toISOString`. */
export type IsoTime = string;

export const LOCAL_USER_ID: Id = "00000000-0000-4000-8000-0000000000a1";
export const LOCAL_WORKSPACE_ID: Id = "00000000-0000-4000-8000-0000000000c1";

// ---------------------------------------------------------------------------------------------
// Identity

export type Role = "owner" | "admin" | "member";

export interface User {
  id: Id;
  email: string;
  name: string;
  avatar_url: string | null;
  name_color?: string;
  created_at: IsoTime;
}

export interface Workspace {
  id: Id;
  name: string;
  slug: string;
  role: Role;
  avatar_url?: string | null;
  created_at: IsoTime;
}

export interface WorkspaceMember {
  user: User;
  role: Role;
}

// ---------------------------------------------------------------------------------------------
// Projects

export type BriefPolicy = "on_request" | "pre_merge" | "never";

export interface Project {
  id: Id;
  workspace_id: Id;
  key: string;
  name: string;
  description: string;
  icon: string | null;
  color: string | null;
  icon_url?: string | null;
  statuses?: StatusDefinition[] | null;
  local_path?: string | null;
  brief_policy?: BriefPolicy;
  created_at: IsoTime;
}

export interface StatusDefinition {
  id: string;
  label: string;
  color: string;
  closed?: boolean;
}

/** The statuses of a project that has none of its own, in lane order. */
export const DEFAULT_STATUSES: readonly StatusDefinition[] = Object.freeze([
  { id: "backlog", label: "Backlog", color: "#78716c", closed: false },
  { id: "todo", label: "To do", color: "#0891b2", closed: false },
  { id: "in_progress", label: "In progress", color: "#d97706", closed: false },
  { id: "review", label: "In review", color: "#7c3aed", closed: false },
  { id: "done", label: "Done", color: "#059669", closed: true },
  { id: "cancelled", label: "Cancelled", color: "#dc2626", closed: true },
]);

const UNKNOWN_STATUS_COLOR = "#78716c";

/** The project's own statuses, or the default set when it has none. */
export function projectStatuses(
  project?: Pick<Project, "statuses"> | null,
): readonly StatusDefinition[] {
  const own = project?.statuses;
  return own && own.length > 0 ? own : DEFAULT_STATUSES;
}

/**
 * The status with that id in the set (the default set when the set is absent or empty). An id
 * the set does not know becomes a grey, open status labelled with the id turned into words.
 */
export function resolveStatus(
  id: string,
  statuses?: readonly StatusDefinition[] | null,
): StatusDefinition {
  const set = statuses && statuses.length > 0 ? statuses : DEFAULT_STATUSES;
  const found = set.find((s) => s.id === id);
  if (found) return found;
  return { id, label: id.replace(/[_-]/g, " "), color: UNKNOWN_STATUS_COLOR, closed: false };
}

export interface ProjectOverview {
  project: Project;
  counts: { members: number; messages: number; conversations: number };
  recent_messages: Message[];
  issue_activity: IssueActivity[];
}

// ---------------------------------------------------------------------------------------------
// Conversations and messages

export type ConversationKind = "project" | "issue" | "thread" | "brief";

export interface Conversation {
  id: Id;
  project_id: Id;
  kind: ConversationKind;
  issue_id: Id | null;
  brief_id?: Id;
  created_at: IsoTime;
}

export interface AuthorRef {
  kind: "user" | "agent";
  id: string;
  name: string;
  avatar_url: string | null;
}

export interface ParentRef {
  id: Id;
  author: string;
  preview: string;
  deleted: boolean;
}

export interface ForwardRef {
  message_id: Id;
  conversation_id: Id;
  project_id?: Id;
  author: string;
}

export interface Mention {
  kind: string;
  ref: string;
  id: string;
  label: string;
  found: boolean;
}

export interface Reaction {
  emoji: string;
  count: number;
  mine: boolean;
  names: string[];
}

export interface Message {
  id: Id;
  conversation_id: Id;
  author: AuthorRef;
  body: string;
  tags?: string[];
  parent: ParentRef | null;
  mentions?: Mention[];
  attachments: Attachment[];
  reactions: Reaction[];
  created_at: IsoTime;
  edited_at: IsoTime | null;
  pinned_at?: IsoTime | null;
  agent_read: boolean;
  forwarded?: ForwardRef | null;
  silent?: boolean;
  /** Added to messages in lists; never stored. */
  thread?: ThreadSummary | null;
}

export interface Thread {
  id: Id;
  parent_message_id: Id;
  parent_conversation: Id;
  title: string | null;
  created_at: IsoTime;
}

export interface ThreadSummary {
  id: Id;
  title: string | null;
  reply_count: number;
}

export interface ThreadView extends Thread {
  reply_count: number;
  created_by: string;
  parent: { author: string; preview: string };
  last_reply_at: IsoTime | null;
}

export interface Attachment {
  id: Id;
  project_id: Id;
  filename: string;
  content_type: string;
  size_bytes: number;
  created_at: IsoTime;
  /** Local only: an object URL in memory, empty in the stored document; never in a message. */
  url?: string;
}

// ---------------------------------------------------------------------------------------------
// Work tracking

export type Priority = "none" | "urgent" | "high" | "medium" | "low";

export interface Issue {
  id: Id;
  project_id: Id;
  number: number;
  key: string;
  title: string;
  description: string;
  status: string;
  priority: Priority | string;
  assignee: AuthorRef | null;
  labels: Label[];
  /** Present only on records mirrored from source hosting; only its absence counts. */
  github?: GitHubMirror;
  created_at: IsoTime;
  updated_at: IsoTime;
}

export interface IssueRef {
  id: Id;
  key: string;
}

export interface GitHubMirror {
  kind: "issue" | "pr";
  repo: string;
  number: number;
  state: "open" | "closed" | "merged";
  url: string;
}

export interface IssueActivity {
  kind: string;
  payload: { from?: string; to?: string; field?: string };
  actor?: { name: string };
  created_at: IsoTime;
}

export interface Label {
  id: Id;
  project_id: Id;
  name: string;
  color: string;
}

export interface Todo {
  id: Id;
  project_id: Id;
  content: string;
  done: boolean;
  status?: "todo" | "in_progress" | "done";
  issue?: IssueRef;
  agent?: { name: string };
  created_at: IsoTime;
  updated_at: IsoTime;
}

export interface SavedFilter {
  id: Id;
  name: string;
  filters: { chip?: "all" | "open" | "mine" | "done"; q?: string };
}

/** The query of `listIssues`; a board view stores one unchanged. */
export interface IssueFilters {
  status?: string;
  assignee?: string;
  label?: string;
  q?: string;
}

export interface Board {
  id: Id;
  name: string;
  filters: IssueFilters;
}

export type BriefStatus = "open" | "resolved" | "archived";

export interface Brief {
  id: Id;
  project_id: Id;
  issue_id: Id | null;
  title: string;
  summary: string;
  scene: BriefScene | Record<string, never>;
  status: BriefStatus;
  author_name: string;
  conversation_id?: Id;
  created_at: IsoTime;
  updated_at?: IsoTime;
}

export interface BriefSceneElement {
  type: string;
  x: number;
  y: number;
  width: number;
  height: number;
  points?: [number, number][];
  strokeColor?: string;
  backgroundColor?: string;
  strokeWidth?: number;
  text?: string;
  [key: string]: unknown;
}

export interface BriefScene {
  type: "excalidraw";
  version: 2;
  elements: BriefSceneElement[];
  appState: Record<string, unknown>;
  files: Record<string, unknown>;
}

// ---------------------------------------------------------------------------------------------
// Reviews (server only)

export type ReviewStatus = "pending" | "approved" | "changes_requested" | "superseded";

export interface ReviewFile {
  path: string;
  status?: "added" | "modified" | "deleted" | "renamed";
  additions?: number;
  deletions?: number;
  patch?: string;
  note?: string;
}

export interface ReviewDecision {
  decision: string;
  rationale?: string;
}

export interface ReviewAction {
  kind?: "env" | "secret" | "ci" | "deploy" | "migration" | "config" | "other";
  label: string;
  detail?: string;
}

export interface ReviewLink {
  label: string;
  url: string;
}

export interface Review {
  id: Id;
  project_id: Id;
  title: string;
  status?: ReviewStatus;
  agent: { name: string; avatar_url: string | null };
  issue?: IssueRef;
  summary: string;
  files?: ReviewFile[];
  decisions?: ReviewDecision[];
  actions?: ReviewAction[];
  verify?: string;
  links?: ReviewLink[];
  responder?: { name: string; avatar_url: string | null };
  responded_at?: IsoTime;
  response?: string;
  created_at: IsoTime;
  project_name?: string;
  project_key?: string;
}

// ---------------------------------------------------------------------------------------------
// Agents and integrations

export interface AgentGrant {
  project_id: Id;
  project_key: string;
  project_name: string;
  scopes: string[];
}

export interface Agent {
  id: Id;
  name: string;
  slug: string;
  description?: string;
  avatar_url: string | null;
  last_seen_at: IsoTime | null;
  review_mode?: "notify" | "gate";
  grant_all: boolean;
  grant_scopes: string[];
  grants: AgentGrant[];
}

export interface AgentToken {
  id: Id;
  name: string;
  last_used_at: IsoTime | null;
  expires_at: IsoTime | null;
  /** The secret value, returned once by `mintAgentToken`. */
  token?: string;
}

export interface AgentInvite {
  id: Id;
  /** The secret value, returned once by `createAgentInvite`. */
  token?: string;
  project_ids: Id[];
  scopes: string[];
  expires_at: IsoTime;
  /** The agent that redeemed it, once one has. */
  used_by?: Id | null;
}

export interface Webhook {
  id: Id;
  url: string;
  events: string[];
  active: boolean;
  secret_hint: string;
  /** The signing secret, returned once by `createWebhook`. */
  secret?: string;
}

export interface WebhookDelivery {
  event_type: string;
  status_code: number | null;
  attempts: number;
  duration_ms: number;
  success: boolean;
  created_at: IsoTime;
}

export interface RepoLink {
  id: Id;
  owner: string;
  name: string;
  full_name: string;
  default_branch: string;
  url: string;
  installation_id: number | string;
  owner_avatar?: string;
  description?: string;
  private?: boolean;
}

// ---------------------------------------------------------------------------------------------
// Composite results

export interface MentionableUser {
  id: Id;
  name: string;
  avatar_url: string | null;
}

export interface MentionableIssue {
  id: Id;
  key: string;
  title: string;
  status: string;
  kind: "issue" | "pr";
  repo: string;
  github_number: number;
  url: string;
}

export interface Mentionables {
  users: MentionableUser[];
  agents: Agent[];
  issues: MentionableIssue[];
  repos: RepoLink[];
}

export interface SearchResults {
  messages: { id: Id; body: string; project_id: string; author: string; created_at: IsoTime }[];
  issues: {
    id: Id;
    key: string;
    title: string;
    status: string;
    priority: string;
    project_id: Id;
  }[];
  projects: Project[];
  todos: { id: Id; content: string; done: boolean; project_id: string }[];
}

export interface UnreadSummary {
  unread: Record<Id, number>;
  reviews: Record<Id, number>;
}

export interface InboxMention {
  id: Id;
  project_id: Id;
  issue_id: Id | null;
  conversation_kind: ConversationKind | string;
  parent_message_id?: Id;
  is_read: boolean;
  author: { name: string; kind: "user" | "agent" | string; avatar: string };
  body: string;
  created_at: IsoTime;
}

export interface UserProfile {
  user: { name: string; created_at: IsoTime; avatar_key: string; name_color: string };
  stats: { messages: number; issues: number };
  workspaces: { name: string; role: Role }[];
  issues: {
    id: Id;
    project_id: Id;
    key: string;
    title: string;
    status: string;
    updated_at: IsoTime;
  }[];
  mentions: {
    project_id: Id;
    author: { name: string; kind: "user" | "agent" | string };
    body: string;
    created_at: IsoTime;
  }[];
  recent_messages: { project_id: Id; project: string; body: string; created_at: IsoTime }[];
}
