// Local session, workspace and project operations, search and mentionables.

import type {
  Mentionables,
  Project,
  ProjectOverview,
  SearchResults,
  StatusDefinition,
  User,
  Workspace,
  WorkspaceMember,
} from "../core/records";
import { announce, type LocalContext } from "./context";
import { notFound } from "./errors";
import { indexOf } from "./indexes";
import { findOrMakeConversation, firstChars } from "./messaging";

export interface ProjectInput {
  name: string;
  key?: string | null;
  description?: string;
  icon?: string | null;
  color?: string | null;
  workspace_id?: string;
}

export function workspaceOperations(ctx: LocalContext) {
  const { store } = ctx;
  const doc = () => store.document;

  function findProject(id: string): Project {
    const project = doc().projects.find((p) => p.id === id);
    if (!project) throw notFound();
    return project;
  }

  return {
    async session(): Promise<{ user: User; workspaces: Workspace[] }> {
      return { user: doc().user, workspaces: [doc().workspace] };
    },

    async listWorkspaces(): Promise<{ workspaces: Workspace[] }> {
      return { workspaces: [doc().workspace] };
    },

    async getWorkspace(_id: string): Promise<Workspace> {
      return doc().workspace;
    },

    async listWorkspaceMembers(_id: string): Promise<{ members: WorkspaceMember[] }> {
      return { members: [{ user: doc().user, role: "owner" }] };
    },

    async listProjects(): Promise<{ projects: Project[] }> {
      return { projects: doc().projects };
    },

    async createProject(input: ProjectInput): Promise<Project> {
      // Cut by characters: an emoji at the start of a name stays whole.
      const key = (input.key || firstChars(input.name, 3)).toUpperCase();
      const project: Project = {
        id: ctx.newId(),
        workspace_id: doc().workspace.id,
        key,
        name: input.name,
        description: input.description ?? "",
        icon: input.icon ?? null,
        color: input.color ?? null,
        created_at: ctx.clock(),
      };
      doc().projects.push(project);
      doc().counters[project.id] = 0;
      findOrMakeConversation(ctx, project.id, null);
      store.save();
      announce(ctx, "project.created", project.id, { project });
      return project;
    },

    async getProject(id: string): Promise<Project> {
      return findProject(id);
    },

    async projectOverview(id: string): Promise<ProjectOverview> {
      const project = findProject(id);
      const conversation = findOrMakeConversation(ctx, id, null);
      const messages = indexOf(doc()).messagesOf(conversation.id);
      return {
        project,
        counts: { members: 1, messages: messages.length, conversations: 1 },
        recent_messages: messages.slice(-3),
        issue_activity: [],
      };
    },

    async setProjectStatuses(
      id: string,
      statuses: StatusDefinition[] | null,
    ): Promise<{ statuses: StatusDefinition[] }> {
      const project = findProject(id);
      if (statuses == null) delete project.statuses;
      else project.statuses = statuses;
      store.save();
      announce(ctx, "project.updated", project.id, { project });
      return { statuses: statuses ?? [] };
    },

    async setProjectLocalPath(
      id: string,
      path: string | null,
    ): Promise<{ local_path: string | null }> {
      const project = findProject(id);
      project.local_path = path ?? null;
      store.save();
      return { local_path: project.local_path };
    },

    async search(query: string): Promise<SearchResults> {
      const d = doc();
      const q = (query ?? "").toLowerCase();
      const has = (text: string | undefined) => (text ?? "").toLowerCase().includes(q);
      const index = indexOf(d);
      return {
        messages: index.messagesContaining(q).map((m) => ({
          id: m.id,
          body: m.body,
          project_id: index.projectOf(m.conversation_id),
          author: m.author.name,
          created_at: m.created_at,
        })),
        issues: d.issues
          .filter((i) => has(i.title) || has(i.description) || has(i.key))
          .map((i) => ({
            id: i.id,
            key: i.key,
            title: i.title,
            status: i.status,
            priority: i.priority,
            project_id: i.project_id,
          })),
        projects: d.projects.filter((p) => has(p.name) || has(p.key)),
        todos: d.todos
          .filter((t) => has(t.content))
          .map((t) => ({
            id: t.id,
            content: t.content,
            done: t.done,
            project_id: t.project_id ?? "",
          })),
      };
    },

    async mentionables(projectId: string): Promise<Mentionables> {
      const d = doc();
      return {
        users: [{ id: d.user.id, name: d.user.name, avatar_url: d.user.avatar_url ?? null }],
        agents: [],
        issues: d.issues
          .filter((i) => i.project_id === projectId)
          .map((i) => ({
            id: i.id,
            key: i.key,
            title: i.title,
            status: i.status,
            kind: "issue" as const,
            repo: "",
            github_number: 0,
            url: "",
          })),
        repos: [],
      };
    },
  };
}
