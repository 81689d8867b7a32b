// The whole state of the stand-in server as one plain JSON-able value, and its file persistence.

import { randomUUID } from "node:crypto";
import { mkdir, readFile, rename, rm, writeFile } from "node:fs/promises";
import { dirname } from "node:path";
import type {
  Attachment,
  Board,
  Brief,
  Conversation,
  Issue,
  IssueActivity,
  Label,
  Message,
  Project,
  Review,
  Role,
  SavedFilter,
  Thread,
  Todo,
  User,
  WebhookDelivery,
} from "../../../apps/web/src/core/records";
import type { ProviderIssue } from "./ops/github-provider";

export interface StoredUser extends User {
  password_hash: string;
}

export interface Session {
  token_digest: string;
  user_id: string;
  created_at: string;
}

export interface ResetToken {
  token_digest: string;
  user_id: string;
  expires_at: string;
}

export interface StoredWorkspace {
  id: string;
  name: string;
  slug: string;
  avatar_url: string | null;
  created_at: string;
}

export interface Membership {
  workspace_id: string;
  user_id: string;
  role: Role;
  created_at: string;
}

/** A message as stored: reactions and the thread summary are computed for each reader. */
export type StoredMessage = Omit<Message, "reactions" | "thread">;

/** Who reacted with an emoji, in the order the emojis were first used on the message. */
export interface StoredReaction {
  emoji: string;
  user_ids: string[];
}

export interface StoredThread extends Thread {
  /** The name of the person who started it. */
  created_by: string;
}

export interface StoredIssue extends Issue {
  activity: IssueActivity[];
}

export interface StoredFile {
  filename: string;
  content_type: string;
  /** The content, base64-encoded so that the whole state stays one JSON value. */
  data: string;
}

export interface StoredAgent {
  id: string;
  workspace_id: string;
  name: string;
  slug: string;
  description: string;
  avatar_url: string | null;
  last_seen_at: string | null;
  review_mode: "notify" | "gate";
  grant_all: boolean;
  grant_scopes: string[];
  grants: { project_id: string; scopes: string[] }[];
  created_at: string;
}

/** An agent's MCP token: only its digest is kept. */
export interface StoredAgentToken {
  id: string;
  agent_id: string;
  name: string;
  token_digest: string;
  last_used_at: string | null;
  expires_at: string | null;
  created_at: string;
}

/** An invite by which an agent registers itself: only the token's digest is kept. */
export interface StoredAgentInvite {
  id: string;
  workspace_id: string;
  token_digest: string;
  project_ids: string[];
  scopes: string[];
  expires_at: string;
  used_by: string | null;
  created_at: string;
}

/**
 * An outbound webhook subscription. Its signing secret is never kept: the server derives it
 * from its own signing key whenever it signs (see ops/webhooks.ts).
 */
export interface StoredWebhook {
  id: string;
  project_id: string;
  url: string;
  events: string[];
  active: boolean;
  secret_hint: string;
  /** A test listener hosted by this server. */
  tovra_managed: boolean;
  created_by: string;
  created_at: string;
}

/** The source-hosting app this server registered, and what the fake provider behind it holds. */
export interface GitHubState {
  app: { name: string; slug: string; app_id: number } | null;
  installations: { workspace_id: string; account_login: string; installation_id: number }[];
  links: {
    id: string;
    project_id: string;
    installation_id: number;
    owner: string;
    name: string;
    default_branch: string;
  }[];
  /** Issues opened at the provider from here, by repository full name (absent in older files). */
  pushed?: Record<string, ProviderIssue[]>;
}

export interface PushSubscription {
  endpoint: string;
  p256dh: string;
  auth: string;
  created_at: string;
}

export interface State {
  users: StoredUser[];
  sessions: Session[];
  reset_tokens: ResetToken[];
  workspaces: StoredWorkspace[];
  memberships: Membership[];
  projects: Project[];
  conversations: Conversation[];
  threads: StoredThread[];
  messages: StoredMessage[];
  reactions: Record<string, StoredReaction[]>;
  /** Per user: conversation id → the time up to which it was read. */
  read_marks: Record<string, Record<string, string>>;
  /** Per user: ids of single messages marked read (mentions in the inbox). */
  read_messages: Record<string, string[]>;
  attachments: Record<string, Attachment>;
  /** File contents by key: attachments under their id, pictures under a key of their own. */
  files: Record<string, StoredFile>;
  issues: StoredIssue[];
  counters: Record<string, number>;
  labels: Label[];
  todos: Todo[];
  saved_filters: Record<string, SavedFilter[]>;
  boards: Record<string, Board[]>;
  briefs: Brief[];
  agents: StoredAgent[];
  agent_tokens: StoredAgentToken[];
  agent_invites: StoredAgentInvite[];
  webhooks: StoredWebhook[];
  /** Per subscription, newest first; kept after the subscription goes. */
  webhook_deliveries: Record<string, WebhookDelivery[]>;
  github: GitHubState;
  reviews: Review[];
  /** Per user: the browsers that asked for web push. */
  push_subscriptions: Record<string, PushSubscription[]>;
}

export function emptyState(): State {
  return {
    users: [],
    sessions: [],
    reset_tokens: [],
    workspaces: [],
    memberships: [],
    projects: [],
    conversations: [],
    threads: [],
    messages: [],
    reactions: {},
    read_marks: {},
    read_messages: {},
    attachments: {},
    files: {},
    issues: [],
    counters: {},
    labels: [],
    todos: [],
    saved_filters: {},
    boards: {},
    briefs: [],
    agents: [],
    agent_tokens: [],
    agent_invites: [],
    webhooks: [],
    webhook_deliveries: {},
    github: { app: null, installations: [], links: [] },
    reviews: [],
    push_subscriptions: {},
  };
}

export const newId = (): string => randomUUID();

/** Reads a data file; a missing file gives undefined, a broken one an error naming the file. */
export async function loadStateFile(file: string): Promise<State | undefined> {
  let text: string;
  try {
    text = await readFile(file, "utf8");
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === "ENOENT") return undefined;
    throw error;
  }
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new Error(`data file ${file} is not valid JSON`);
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) {
    throw new Error(`data file ${file} does not hold a state object`);
  }
  // Keys added in later versions take their empty value.
  return { ...emptyState(), ...(value as Partial<State>) };
}

/**
 * Writes the state to a file after changes: the JSON goes to a temporary file beside it, which
 * is then renamed over the target, so a reader or a crash sees the old or the new whole file.
 * Writes never overlap; changes made during a write are written by one more write after it.
 */
export class StateFile {
  private writing: Promise<void> | undefined;
  private dirty = false;
  private failure: unknown;

  constructor(
    private readonly file: string,
    private readonly snapshot: () => State,
  ) {}

  /** Notes a change; the write happens soon, off the request's path. */
  changed(): void {
    this.dirty = true;
    if (!this.writing) this.writing = this.drain();
  }

  /** Resolves when every noted change is on disk; rejects with the last write error. */
  async flush(): Promise<void> {
    while (this.writing) await this.writing;
    if (this.failure) {
      const failure = this.failure;
      this.failure = undefined;
      throw failure;
    }
  }

  private async drain(): Promise<void> {
    try {
      while (this.dirty) {
        this.dirty = false;
        await this.writeOnce();
      }
    } finally {
      this.writing = undefined;
    }
  }

  private async writeOnce(): Promise<void> {
    const temp = `${this.file}.${process.pid}.${newId()}.tmp`;
    try {
      await mkdir(dirname(this.file), { recursive: true });
      await writeFile(temp, JSON.stringify(this.snapshot()), { mode: 0o600 });
      await rename(temp, this.file);
    } catch (error) {
      this.failure = error;
      console.error(`could not write ${this.file}: ${String(error)}`);
      await rm(temp, { force: true });
    }
  }
}
