// Work tracking: issues with per-project numbering and keys, labels, todos and briefs.
import type {
  AuthorRef,
  Brief,
  BriefPolicy,
  IssueActivity,
  IssueRef,
  Label,
  Project,
  Todo,
} from "../../../../apps/web/src/core/records";
import {
  type Ctx,
  nonEmpty,
  optBool,
  optColor,
  optObject,
  optText,
  optTextList,
  param,
  type Routes,
} from "../context";
import { badRequest, notFound } from "../http";
import { newId, type StoredIssue } from "../state";
import type { Store } from "../store";

const PRIORITIES = ["none", "urgent", "high", "medium", "low"];
const TODO_STATUSES = ["todo", "in_progress", "done"];
const BRIEF_STATUSES = ["open", "resolved", "archived"];
const BRIEF_POLICIES = ["on_request", "pre_merge", "never"];

/** An issue as the client sees it: without the activity list kept beside it. */
export function shown(issue: StoredIssue) {
  const { activity: _, ...rest } = issue;
  return rest;
}

function issueOf(ctx: Ctx, id: string): { issue: StoredIssue; project: Project } {
  const issue = ctx.store.state.issues.find((i) => i.id === id);
  if (!issue) throw notFound();
  return { issue, project: ctx.store.project(issue.project_id, ctx.user) };
}

function assigneeRef(store: Store, project: Project, id: unknown): AuthorRef | null {
  if (id === null || id === undefined || id === "") return null;
  if (typeof id !== "string") throw badRequest("assignee_id must be a user id or null");
  const user = store.user(id);
  if (!user || !store.isMember(project.workspace_id, user.id)) {
    throw badRequest("The assignee must be a member of the workspace");
  }
  return store.author(user);
}

function labelsFor(store: Store, project: Project, ids: string[]): Label[] {
  // The project's order, whatever order the ids came in; unknown ids are dropped.
  return store.state.labels.filter((l) => l.project_id === project.id && ids.includes(l.id));
}

function priority(value: string | undefined, fallback: string): string {
  if (value === undefined) return fallback;
  if (!PRIORITIES.includes(value))
    throw badRequest(`priority must be one of ${PRIORITIES.join(", ")}`);
  return value;
}

function activity(ctx: Ctx, kind: string, payload: IssueActivity["payload"] = {}): IssueActivity {
  return { kind, payload, actor: { name: ctx.user.name }, created_at: ctx.store.now() };
}

function title(body: Record<string, unknown>): string {
  const value = nonEmpty(body, "title");
  if (value.length > 200) throw badRequest("title must be at most 200 characters");
  return value;
}

/** Makes an issue with the project's next number; shared with converting a message. */
function newIssue(
  ctx: Ctx,
  project: Project,
  body: Record<string, unknown>,
  first: IssueActivity,
): StoredIssue {
  const { store } = ctx;
  const fields = {
    title: title(body),
    description: optText(body, "description") ?? "",
    status: optText(body, "status") || "todo",
    priority: priority(optText(body, "priority"), "medium"),
    assignee: assigneeRef(store, project, body.assignee_id),
    labels: labelsFor(store, project, optTextList(body, "label_ids") ?? []),
  };
  const number = (store.state.counters[project.id] ?? 0) + 1;
  store.state.counters[project.id] = number;
  const now = store.now();
  const issue: StoredIssue = {
    id: newId(),
    project_id: project.id,
    number,
    key: `${project.key}-${number}`,
    ...fields,
    created_at: now,
    updated_at: now,
    activity: [first],
  };
  store.state.issues.push(issue);
  store.changed();
  store.emit(project, "issue.created", { issue: shown(issue) });
  return issue;
}

function listIssues(ctx: Ctx) {
  const { store, query } = ctx;
  const project = store.project(param(ctx, "projectId"), ctx.user);
  const status = query.get("status") || undefined;
  const assignee = query.get("assignee") || undefined;
  const label = query.get("label") || undefined;
  const q = query.get("q")?.toLowerCase() || undefined;
  const issues = store.state.issues.filter(
    (i) =>
      i.project_id === project.id &&
      (!status || i.status === status) &&
      (!assignee || i.assignee?.id === (assignee === "me" ? ctx.user.id : assignee)) &&
      (!label || i.labels.some((l) => l.name === label || l.id === label)) &&
      (!q || [i.title, i.description, i.key].some((t) => t.toLowerCase().includes(q))),
  );
  return { issues: issues.map(shown) };
}

async function createIssue(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  return shown(newIssue(ctx, project, await ctx.json(), activity(ctx, "created")));
}

async function updateIssue(ctx: Ctx) {
  const { store } = ctx;
  const { issue, project } = issueOf(ctx, param(ctx, "id"));
  const body = await ctx.json();
  // Every field is checked before any is applied, so a refused update changes nothing.
  const next: Partial<StoredIssue> = {};
  const changes: IssueActivity[] = [];
  if ("title" in body) {
    next.title = title(body);
    changes.push(
      activity(ctx, "field_changed", { field: "title", from: issue.title, to: next.title }),
    );
  }
  if ("description" in body) {
    next.description = optText(body, "description") ?? "";
    changes.push(activity(ctx, "field_changed", { field: "description" }));
  }
  if ("status" in body) {
    const status = optText(body, "status");
    if (!status) throw badRequest("status must not be empty");
    next.status = status;
    changes.push(activity(ctx, "status_changed", { from: issue.status, to: status }));
  }
  if ("priority" in body) {
    next.priority = priority(optText(body, "priority") ?? "", issue.priority);
    changes.push(
      activity(ctx, "field_changed", {
        field: "priority",
        from: issue.priority,
        to: next.priority,
      }),
    );
  }
  if ("assignee_id" in body) {
    next.assignee = assigneeRef(store, project, body.assignee_id);
    const from = issue.assignee?.name;
    const to = next.assignee?.name;
    changes.push(
      activity(ctx, "field_changed", {
        field: "assignee",
        ...(from && { from }),
        ...(to && { to }),
      }),
    );
  }
  if ("label_ids" in body) {
    next.labels = labelsFor(store, project, optTextList(body, "label_ids") ?? []);
    changes.push(activity(ctx, "field_changed", { field: "labels" }));
  }
  Object.assign(issue, next);
  issue.updated_at = store.now();
  issue.activity.push(...changes);
  store.changed();
  store.emit(project, "issue.updated", { issue: shown(issue) });
  return shown(issue);
}

async function createIssueFromMessage(ctx: Ctx) {
  const { store, user } = ctx;
  const { message, project } = store.message(param(ctx, "messageId"), user);
  const given = optText(await ctx.json(), "title")?.trim();
  const body = {
    title: given || message.body.slice(0, 80).trim() || "Untitled",
    description: message.body,
  };
  return shown(newIssue(ctx, project, body, activity(ctx, "from_message")));
}

function issueByKey(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  const key = param(ctx, "key").toUpperCase();
  const issue = ctx.store.state.issues.find((i) => i.project_id === project.id && i.key === key);
  if (!issue) throw notFound();
  return { id: issue.id, key: issue.key };
}

async function createLabel(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  const body = await ctx.json();
  const name = nonEmpty(body, "name");
  if (name.length > 40) throw badRequest("name must be at most 40 characters");
  const label: Label = {
    id: newId(),
    project_id: project.id,
    name,
    color: optColor(body, "color") || "#78716c",
  };
  ctx.store.state.labels.push(label);
  ctx.store.changed();
  return label;
}

// ---- todos ---------------------------------------------------------------------------------------

function issueRef(ctx: Ctx, project: Project, id: string): IssueRef {
  const issue = ctx.store.state.issues.find((i) => i.id === id && i.project_id === project.id);
  return { id, key: issue?.key ?? "" };
}

/**
 * Every change is announced twice: as `todo.<action>` for hooks and listeners that care which
 * change it was, and as `todo.changed` for the board's work list, which only reloads.
 */
function todoChanged(
  ctx: Ctx,
  project: Project,
  todo: Todo,
  action: "created" | "updated" | "deleted",
) {
  ctx.store.emit(project, `todo.${action}`, { todo });
  ctx.store.emit(project, "todo.changed", { action, todo });
}

/**
 * The agent working on an item. This server has no agent tokens, so callers that stand in for
 * an agent's own tools name it in the body; null clears it.
 */
function agentOf(body: Record<string, unknown>): Todo["agent"] | null | undefined {
  if (!("agent" in body)) return undefined;
  const agent = body.agent;
  if (agent === null) return null;
  const name = agent && typeof agent === "object" ? (agent as { name?: unknown }).name : undefined;
  if (typeof name !== "string" || name.trim() === "") {
    throw badRequest("agent must be null or an object with a name");
  }
  return { name: name.trim() };
}

function todoStatus(body: Record<string, unknown>): Todo["status"] | undefined {
  const status = optText(body, "status");
  if (status !== undefined && !TODO_STATUSES.includes(status)) {
    throw badRequest("status must be todo, in_progress or done");
  }
  return status as Todo["status"] | undefined;
}

async function createTodo(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  const body = await ctx.json();
  const content = nonEmpty(body, "content");
  if (content.length > 500) throw badRequest("content must be at most 500 characters");
  const status = todoStatus(body) ?? "todo";
  const agent = agentOf(body);
  const now = ctx.store.now();
  const todo: Todo = {
    id: newId(),
    project_id: project.id,
    content,
    done: status === "done",
    status,
    created_at: now,
    updated_at: now,
  };
  const issueId = optText(body, "issue_id");
  if (issueId) todo.issue = issueRef(ctx, project, issueId);
  if (agent) todo.agent = agent;
  ctx.store.state.todos.push(todo);
  ctx.store.changed();
  todoChanged(ctx, project, todo, "created");
  return todo;
}

function todoOf(ctx: Ctx): { todo: Todo; project: Project } {
  const todo = ctx.store.state.todos.find((t) => t.id === param(ctx, "id"));
  if (!todo) throw notFound();
  return { todo, project: ctx.store.project(todo.project_id, ctx.user) };
}

async function updateTodo(ctx: Ctx) {
  const { todo, project } = todoOf(ctx);
  const body = await ctx.json();
  const content = optText(body, "content")?.trim();
  if (content === "") throw badRequest("content must not be empty");
  const done = optBool(body, "done");
  const status = todoStatus(body);
  const agent = agentOf(body);
  if (content !== undefined) todo.content = content;
  if (done !== undefined) todo.done = done;
  if (status !== undefined) {
    todo.status = status;
    // A status alone moves the flag with it, as the work list's `done` alone moves the status.
    if (done === undefined) todo.done = status === "done";
  } else if (done !== undefined) {
    todo.status = done ? "done" : "todo";
  }
  if (agent === null) delete todo.agent;
  else if (agent !== undefined) todo.agent = agent;
  if ("issue_id" in body) {
    const issueId = optText(body, "issue_id");
    if (issueId) todo.issue = issueRef(ctx, project, issueId);
    else delete todo.issue;
  }
  todo.updated_at = ctx.store.now();
  ctx.store.changed();
  todoChanged(ctx, project, todo, "updated");
  return todo;
}

function deleteTodo(ctx: Ctx) {
  const { state } = ctx.store;
  const todo = state.todos.find((t) => t.id === param(ctx, "id"));
  if (!todo) return;
  const project = ctx.store.project(todo.project_id, ctx.user);
  state.todos = state.todos.filter((t) => t.id !== todo.id);
  ctx.store.changed();
  todoChanged(ctx, project, todo, "deleted");
}

// ---- briefs --------------------------------------------------------------------------------------

function briefOf(ctx: Ctx): { brief: Brief; project: Project } {
  const brief = ctx.store.state.briefs.find((b) => b.id === param(ctx, "id"));
  if (!brief) throw notFound();
  return { brief, project: ctx.store.project(brief.project_id, ctx.user) };
}

function listBriefs(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  const issueId = ctx.query.get("issue_id") || undefined;
  const briefs = ctx.store.state.briefs
    .filter((b) => b.project_id === project.id && (!issueId || b.issue_id === issueId))
    .sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0));
  return { briefs, policy: project.brief_policy ?? "on_request" };
}

async function createBrief(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  const body = await ctx.json();
  const brief: Brief = {
    id: newId(),
    project_id: project.id,
    issue_id: optText(body, "issue_id") || null,
    title: nonEmpty(body, "title"),
    summary: optText(body, "summary") ?? "",
    scene: (optObject(body, "scene") ?? {}) as Brief["scene"],
    status: "open",
    author_name: ctx.user.name,
    created_at: ctx.store.now(),
  };
  ctx.store.state.briefs.push(brief);
  ctx.store.changed();
  ctx.store.emit(project, "brief.created", { brief_id: brief.id });
  return brief;
}

async function updateBrief(ctx: Ctx) {
  const { brief, project } = briefOf(ctx);
  const body = await ctx.json();
  const titleText = optText(body, "title");
  const summary = optText(body, "summary");
  const status = optText(body, "status");
  const scene = optObject(body, "scene");
  if (status !== undefined && !BRIEF_STATUSES.includes(status)) {
    throw badRequest("status must be open, resolved or archived");
  }
  if (titleText !== undefined) brief.title = titleText;
  if (summary !== undefined) brief.summary = summary;
  if (status !== undefined) brief.status = status as Brief["status"];
  if (scene !== undefined) brief.scene = scene as Brief["scene"];
  brief.updated_at = ctx.store.now();
  ctx.store.changed();
  ctx.store.emit(project, "brief.updated", { brief_id: brief.id });
  return brief;
}

function briefConversation(ctx: Ctx) {
  const { store } = ctx;
  const { brief } = briefOf(ctx);
  const existing = store.state.conversations.find((c) => c.id === brief.conversation_id);
  if (existing) return existing;
  const conversation = {
    id: newId(),
    project_id: brief.project_id,
    kind: "brief" as const,
    issue_id: brief.issue_id,
    brief_id: brief.id,
    created_at: store.now(),
  };
  store.state.conversations.push(conversation);
  brief.conversation_id = conversation.id;
  store.changed();
  return conversation;
}

async function setBriefPolicy(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  const policy = optText(await ctx.json(), "policy");
  if (!policy || !BRIEF_POLICIES.includes(policy)) {
    throw badRequest("policy must be on_request, pre_merge or never");
  }
  project.brief_policy = policy as BriefPolicy;
  ctx.store.changed();
  return { policy };
}

export function workRoutes(): Routes {
  return {
    listIssues: { run: listIssues },
    createIssue: { run: createIssue },
    getIssue: {
      run: (ctx) => {
        const { issue } = issueOf(ctx, param(ctx, "id"));
        return { issue: shown(issue), activity: issue.activity };
      },
    },
    updateIssue: { run: updateIssue },
    getIssueConversation: {
      run: (ctx) => {
        const { issue } = issueOf(ctx, param(ctx, "id"));
        return ctx.store.conversationFor(issue.project_id, issue.id);
      },
    },
    createIssueFromMessage: { run: createIssueFromMessage },
    issueByKey: { run: issueByKey },
    listLabels: {
      run: (ctx) => {
        const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
        return { labels: ctx.store.state.labels.filter((l) => l.project_id === project.id) };
      },
    },
    createLabel: { run: createLabel },
    listTodos: {
      run: (ctx) => {
        const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
        return { todos: ctx.store.state.todos.filter((t) => t.project_id === project.id) };
      },
    },
    createTodo: { run: createTodo },
    updateTodo: { run: updateTodo },
    deleteTodo: { run: deleteTodo },
    listBriefs: { run: listBriefs },
    createBrief: { run: createBrief },
    getBrief: { run: (ctx) => briefOf(ctx).brief },
    updateBrief: { run: updateBrief },
    briefConversation: { run: briefConversation },
    setBriefPolicy: { run: setBriefPolicy },
  };
}
