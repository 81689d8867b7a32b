// Projects, their statuses, local paths, saved issue-list views and board views.
import type {
  Board,
  IssueActivity,
  Project,
  SavedFilter,
  StatusDefinition,
} from "../../../../apps/web/src/core/records";
import { type Ctx, nonEmpty, optColor, optObject, optText, param, type Routes } from "../context";
import { badRequest, HttpError } from "../http";
import { newId } from "../state";
import { membersOf } from "./workspaces";

const KEY = /^[A-Z0-9]{2,6}$/;

async function createProject(ctx: Ctx) {
  const { store, user } = ctx;
  const body = await ctx.json();
  const name = nonEmpty(body, "name");
  const workspaceId = optText(body, "workspace_id") || store.workspacesOf(user.id)[0]?.id;
  if (!workspaceId) throw badRequest("workspace_id is required");
  const workspace = store.workspace(workspaceId, user);
  const key = (optText(body, "key")?.trim() || name.slice(0, 3)).toUpperCase();
  if (!KEY.test(key)) throw badRequest("key must be 2 to 6 letters or digits");
  if (store.state.projects.some((p) => p.workspace_id === workspace.id && p.key === key)) {
    throw new HttpError(409, `A project with the key ${key} already exists`);
  }
  const project: Project = {
    id: newId(),
    workspace_id: workspace.id,
    key,
    name,
    description: optText(body, "description") ?? "",
    icon: optText(body, "icon") ?? null,
    color: optColor(body, "color") || null,
    created_at: store.now(),
  };
  store.state.projects.push(project);
  store.state.counters[project.id] = 0;
  store.conversationFor(project.id, null);
  store.changed();
  store.emit(project, "project.created", { project });
  return project;
}

async function updateProject(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "id"), ctx.user);
  const body = await ctx.json();
  const name = optText(body, "name")?.trim();
  if (name === "") throw badRequest("name must not be empty");
  const description = optText(body, "description");
  const color = "color" in body ? optColor(body, "color") || null : undefined;
  if (name !== undefined) project.name = name;
  if (description !== undefined) project.description = description;
  if (color !== undefined) project.color = color;
  ctx.store.changed();
  ctx.store.emit(project, "project.updated", { project });
  return project;
}

function projectOverview(ctx: Ctx) {
  const { store, user } = ctx;
  const project = store.project(param(ctx, "id"), user);
  const main = store.conversationFor(project.id, null);
  const conversations = store.state.conversations.filter((c) => c.project_id === project.id);
  const inProject = new Set(conversations.map((c) => c.id));
  const messages = store.messagesIn(main.id);
  const activity: IssueActivity[] = store.state.issues
    .filter((i) => i.project_id === project.id)
    .flatMap((i) => i.activity)
    .sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0))
    .slice(0, 10);
  return {
    project,
    counts: {
      members: membersOf(store, project.workspace_id).length,
      messages: store.state.messages.filter((m) => inProject.has(m.conversation_id)).length,
      conversations: conversations.length,
    },
    recent_messages: messages.slice(-3).map((m) => store.present(m, user.id)),
    issue_activity: activity,
  };
}

function mentionables(ctx: Ctx) {
  const { store } = ctx;
  const project = store.project(param(ctx, "id"), ctx.user);
  return {
    users: membersOf(store, project.workspace_id).map(({ user }) => ({
      id: user.id,
      name: user.name,
      avatar_url: user.avatar_url,
    })),
    agents: [],
    issues: store.state.issues
      .filter((i) => i.project_id === project.id)
      .map((i) => ({
        id: i.id,
        key: i.key,
        title: i.title,
        status: i.status,
        kind: "issue",
        repo: "",
        github_number: 0,
        url: "",
      })),
    repos: [],
  };
}

function statusList(value: unknown): StatusDefinition[] | null {
  if (value === null || value === undefined) return null;
  if (!Array.isArray(value)) throw badRequest("statuses must be a list or null");
  const ids = new Set<string>();
  return value.map((entry) => {
    const s = entry as Record<string, unknown> | null;
    if (!s || typeof s.id !== "string" || s.id.trim() === "" || typeof s.label !== "string") {
      throw badRequest("every status needs an id and a label");
    }
    if (ids.has(s.id)) throw badRequest(`status ${s.id} is listed twice`);
    ids.add(s.id);
    const color = optColor(s, "color") || "#78716c";
    const status: StatusDefinition = { id: s.id, label: s.label, color };
    if (s.closed !== undefined) status.closed = s.closed === true;
    return status;
  });
}

async function setProjectStatuses(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "id"), ctx.user);
  const statuses = statusList((await ctx.json()).statuses);
  if (statuses === null) delete project.statuses;
  else project.statuses = statuses;
  ctx.store.changed();
  ctx.store.emit(project, "project.updated", { project });
  return { statuses: statuses ?? [] };
}

async function setProjectLocalPath(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "id"), ctx.user);
  // Listing and reading the folder check it each time (ops/project-files.ts).
  const path = optText(await ctx.json(), "path") ?? null;
  project.local_path = path;
  ctx.store.changed();
  return { local_path: path };
}

/** Saved issue-list views and board views share one shape: a name and a filter object. */
function namedViews(list: "saved_filters" | "boards", key: "filters" | "boards") {
  const of = (ctx: Ctx) => {
    const project = ctx.store.project(param(ctx, "id"), ctx.user);
    const views = ctx.store.state[list];
    views[project.id] ??= [];
    return views[project.id] as (SavedFilter | Board)[];
  };
  const idParam = list === "boards" ? "boardId" : "filterId";
  return {
    list: { run: (ctx: Ctx) => ({ [key]: of(ctx) }) },
    create: {
      run: async (ctx: Ctx) => {
        const views = of(ctx);
        const body = await ctx.json();
        const view = {
          id: newId(),
          name: nonEmpty(body, "name"),
          filters: optObject(body, "filters") ?? {},
        };
        views.push(view as SavedFilter & Board);
        ctx.store.changed();
        return view;
      },
    },
    remove: {
      run: (ctx: Ctx) => {
        const views = of(ctx);
        const at = views.findIndex((v) => v.id === param(ctx, idParam));
        if (at >= 0) views.splice(at, 1);
        ctx.store.changed();
        return { deleted: true };
      },
    },
  };
}

export function projectRoutes(): Routes {
  const filters = namedViews("saved_filters", "filters");
  const boards = namedViews("boards", "boards");
  return {
    listProjects: { run: (ctx) => ({ projects: ctx.store.projectsOf(ctx.user.id) }) },
    createProject: { run: createProject },
    getProject: { run: (ctx) => ctx.store.project(param(ctx, "id"), ctx.user) },
    updateProject: { run: updateProject },
    projectOverview: { run: projectOverview },
    projectConversation: {
      run: (ctx) =>
        ctx.store.conversationFor(ctx.store.project(param(ctx, "id"), ctx.user).id, null),
    },
    mentionables: { run: mentionables },
    setProjectStatuses: { run: setProjectStatuses },
    setProjectLocalPath: { run: setProjectLocalPath },
    listSavedFilters: filters.list,
    createSavedFilter: filters.create,
    deleteSavedFilter: filters.remove,
    listBoards: boards.list,
    createBoard: boards.create,
    deleteBoard: boards.remove,
  };
}
