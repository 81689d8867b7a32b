// The seed format: people with passwords, workspaces with members, projects with messages,
// issues, labels and todos. Journeys use it to start the server in a known state; the format
// is described in README.md.
import type { Project, Role } from "../../../apps/web/src/core/records";
import { HttpError } from "./http";
import { findMentions } from "./ops/messaging";
import { reviewFromInput } from "./ops/reviews";
import { hashPassword, tokenDigest } from "./secrets";
import { newId, type StoredIssue, type StoredMessage, type StoredUser } from "./state";
import type { Store } from "./store";

export interface SeedUser {
  id?: string;
  name: string;
  email: string;
  password: string;
  /** A bearer token that signs this person in without a login (for tests). */
  token?: string;
  name_color?: string;
}

export interface SeedWorkspace {
  id?: string;
  name: string;
  slug?: string;
  members: { email: string; role?: Role }[];
}

export interface SeedMessage {
  id?: string;
  /** The author's e-mail address. */
  author: string;
  body: string;
  tags?: string[];
  created_at?: string;
  pinned?: boolean;
  agent_read?: boolean;
}

export interface SeedIssue {
  title: string;
  description?: string;
  status?: string;
  priority?: string;
  /** The assignee's e-mail address. */
  assignee?: string;
  /** Names of labels of the project. */
  labels?: string[];
}

export interface SeedProject {
  id?: string;
  /** The workspace's slug or id. */
  workspace: string;
  name: string;
  key: string;
  description?: string;
  color?: string;
  messages?: SeedMessage[];
  labels?: { name: string; color?: string }[];
  issues?: SeedIssue[];
  todos?: { content: string; done?: boolean }[];
  /**
   * Agent reviews in the shape an agent submits them (`agent`, `title`, `summary`, `files`,
   * `issue` as a key of this project, ...), pending unless `status` says otherwise.
   */
  reviews?: (Record<string, unknown> & { status?: string; created_at?: string })[];
}

export interface Seed {
  users?: SeedUser[];
  workspaces?: SeedWorkspace[];
  projects?: SeedProject[];
}

class SeedError extends Error {}

function fail(where: string, what: string): never {
  throw new SeedError(`seed: ${where}: ${what}`);
}

function need(value: unknown, where: string, what: string): string {
  if (typeof value !== "string" || value.trim() === "") fail(where, `${what} is required`);
  return value;
}

/** Adds the seed's records to the store. Throws a message naming the faulty entry. */
export async function applySeed(store: Store, input: unknown): Promise<void> {
  if (input === null || typeof input !== "object" || Array.isArray(input)) {
    fail("top level", "expected an object with users, workspaces and projects");
  }
  const seed = input as Seed;
  const { state } = store;
  // Seeded records get distinct, increasing times an hour back, unless they name their own, so
  // that everything made after the start sorts after them.
  const start = store.nowMs() - 60 * 60 * 1000;
  let tick = 0;
  const stamp = () => new Date(start + tick++).toISOString();

  for (const [i, u] of (seed.users ?? []).entries()) {
    const where = `users[${i}]`;
    const email = need(u.email, where, "email");
    if (store.userByEmail(email)) fail(where, `${email} is listed twice`);
    const user: StoredUser = {
      id: u.id ?? newId(),
      email,
      name: need(u.name, where, "name"),
      avatar_url: null,
      created_at: stamp(),
      password_hash: await hashPassword(need(u.password, where, "password")),
    };
    if (u.name_color) user.name_color = u.name_color;
    state.users.push(user);
    if (u.token) {
      state.sessions.push({
        token_digest: tokenDigest(u.token),
        user_id: user.id,
        created_at: user.created_at,
      });
    }
  }

  const userByEmail = (email: unknown, where: string): StoredUser =>
    store.userByEmail(need(email, where, "e-mail")) ?? fail(where, `no user ${String(email)}`);

  for (const [i, w] of (seed.workspaces ?? []).entries()) {
    const where = `workspaces[${i}]`;
    const name = need(w.name, where, "name");
    const id = w.id ?? newId();
    const slug =
      w.slug ??
      name
        .toLowerCase()
        .replace(/[^a-z0-9]+/g, "-")
        .replace(/^-|-$/g, "");
    if (state.workspaces.some((x) => x.slug === slug || x.id === id))
      fail(where, `${slug} exists twice`);
    state.workspaces.push({ id, name, slug, avatar_url: null, created_at: stamp() });
    for (const [j, m] of (w.members ?? []).entries()) {
      const user = userByEmail(m.email, `${where}.members[${j}]`);
      state.memberships.push({
        workspace_id: id,
        user_id: user.id,
        role: m.role ?? "member",
        created_at: stamp(),
      });
    }
  }

  for (const [i, p] of (seed.projects ?? []).entries()) {
    const where = `projects[${i}]`;
    const ref = need(p.workspace, where, "workspace");
    const workspace =
      state.workspaces.find((w) => w.slug === ref || w.id === ref) ??
      fail(where, `no workspace ${ref}`);
    const project: Project = {
      id: p.id ?? newId(),
      workspace_id: workspace.id,
      key: need(p.key, where, "key").toUpperCase(),
      name: need(p.name, where, "name"),
      description: p.description ?? "",
      icon: null,
      color: p.color ?? null,
      created_at: stamp(),
    };
    state.projects.push(project);
    state.counters[project.id] = 0;
    const chat = store.conversationFor(project.id, null);

    for (const [j, m] of (p.messages ?? []).entries()) {
      const at = `${where}.messages[${j}]`;
      const author = userByEmail(m.author, at);
      const message: StoredMessage = {
        id: m.id ?? newId(),
        conversation_id: chat.id,
        author: store.author(author),
        body: need(m.body, at, "body"),
        tags: m.tags ?? [],
        parent: null,
        mentions: findMentions(store, workspace.id, m.body),
        attachments: [],
        created_at: m.created_at ?? stamp(),
        edited_at: null,
        agent_read: m.agent_read ?? false,
      };
      if (m.pinned) message.pinned_at = message.created_at;
      state.messages.push(message);
    }

    for (const [j, l] of (p.labels ?? []).entries()) {
      state.labels.push({
        id: newId(),
        project_id: project.id,
        name: need(l.name, `${where}.labels[${j}]`, "name"),
        color: l.color ?? "#78716c",
      });
    }

    for (const [j, s] of (p.issues ?? []).entries()) {
      const at = `${where}.issues[${j}]`;
      const number = (state.counters[project.id] ?? 0) + 1;
      state.counters[project.id] = number;
      const created = stamp();
      const issue: StoredIssue = {
        id: newId(),
        project_id: project.id,
        number,
        key: `${project.key}-${number}`,
        title: need(s.title, at, "title"),
        description: s.description ?? "",
        status: s.status ?? "todo",
        priority: s.priority ?? "medium",
        assignee: s.assignee ? store.author(userByEmail(s.assignee, at)) : null,
        labels: state.labels.filter(
          (l) => l.project_id === project.id && (s.labels ?? []).includes(l.name),
        ),
        created_at: created,
        updated_at: created,
        activity: [{ kind: "created", payload: {}, created_at: created }],
      };
      state.issues.push(issue);
    }

    for (const [j, t] of (p.todos ?? []).entries()) {
      const created = stamp();
      state.todos.push({
        id: newId(),
        project_id: project.id,
        content: need(t.content, `${where}.todos[${j}]`, "content"),
        done: t.done ?? false,
        created_at: created,
        updated_at: created,
      });
    }

    for (const [j, r] of (p.reviews ?? []).entries()) {
      const at = `${where}.reviews[${j}]`;
      try {
        const review = reviewFromInput(store, project, r);
        if (r.status) review.status = r.status as typeof review.status;
        review.created_at = r.created_at ?? stamp();
        state.reviews.push(review);
      } catch (error) {
        if (error instanceof HttpError) fail(at, error.message);
        throw error;
      }
    }
  }
  store.changed();
}
