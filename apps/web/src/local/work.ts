// Local work tracking: issues with per-project numbers, labels, todos, saved issue-list views,
// board views and briefs. Every change is saved at once and announced on the bus with the event a
// server sends for it (labels and saved views have none).

import type {
  Board,
  Brief,
  BriefPolicy,
  BriefScene,
  Conversation,
  Id,
  Issue,
  IssueActivity,
  IssueFilters,
  IssueRef,
  Label,
  Priority,
  SavedFilter,
  Todo,
} from "../core/records";
import { announce, type LocalContext, localAuthor } from "./context";
import { notFound } from "./errors";
import { indexOf } from "./indexes";
import { findOrMakeConversation, firstChars } from "./messaging";
import type { LocalDocument } from "./persistence";

export interface IssueInput {
  title: string;
  description?: string;
  priority?: Priority | string;
  status?: string;
  assignee_id?: string | null;
  label_ids?: string[];
}

export interface IssueChanges {
  title?: string;
  status?: string;
  priority?: Priority | string;
  assignee_id?: string | null;
  label_ids?: string[] | null;
}

export interface TodoChanges {
  content?: string;
  done?: boolean;
  issue_id?: string | null;
  status?: string;
}

export interface BriefInput {
  title: string;
  summary?: string;
  issue_id?: string | null;
  scene?: BriefScene | Record<string, never>;
}

export interface BriefChanges {
  title?: string | null;
  summary?: string | null;
  status?: Brief["status"] | null;
  scene?: BriefScene | Record<string, never> | null;
}

/** The issue reference a todo keeps: the key is empty when the issue does not exist. */
function issueReference(doc: LocalDocument, issueId: Id): IssueRef {
  return { id: issueId, key: doc.issues.find((i) => i.id === issueId)?.key ?? "" };
}

/**
 * The number of a project's next issue. The counter only ever grows; a counter that is missing
 * or behind (an older document, a copy) never hands out a number an issue already has.
 */
function nextIssueNumber(doc: LocalDocument, projectId: Id): number {
  let highest = Number(doc.counters[projectId]) || 0;
  for (const issue of doc.issues) {
    if (issue.project_id === projectId && issue.number > highest) highest = issue.number;
  }
  const number = highest + 1;
  doc.counters[projectId] = number;
  return number;
}

/** Removes the entry with that id from a per-project list, if both exist. */
function removeFrom<T extends { id: Id }>(lists: Record<Id, T[]>, projectId: Id, id: Id) {
  const list = lists[projectId];
  if (list) lists[projectId] = list.filter((entry) => entry.id !== id);
}

function byCreatedAtDescending(a: Brief, b: Brief): number {
  const x = a.created_at ?? "";
  const y = b.created_at ?? "";
  return x > y ? -1 : x < y ? 1 : 0;
}

export function workOperations(ctx: LocalContext) {
  const { store } = ctx;
  const doc = () => store.document;

  function findIssue(id: Id): Issue {
    const issue = doc().issues.find((i) => i.id === id);
    if (!issue) throw notFound();
    return issue;
  }

  function findTodo(id: Id): Todo {
    const todo = doc().todos.find((t) => t.id === id);
    if (!todo) throw notFound();
    return todo;
  }

  function findBrief(id: Id): Brief {
    const brief = doc().briefs.find((b) => b.id === id);
    if (!brief) throw notFound();
    return brief;
  }

  /** The local user for its own id; nobody for any other id (there is nobody else). */
  function assigneeFor(assigneeId: string | null | undefined) {
    return assigneeId && assigneeId === doc().user.id ? localAuthor(store) : null;
  }

  /** The project's labels named by the ids, in the project's order; unknown ids dropped. */
  function labelsFor(projectId: Id, labelIds: readonly string[] | null | undefined): Label[] {
    const wanted = new Set(labelIds ?? []);
    return (doc().labels[projectId] ?? []).filter((l) => wanted.has(l.id));
  }

  function makeIssue(projectId: Id, input: IssueInput): Issue {
    const d = doc();
    const project = d.projects.find((p) => p.id === projectId);
    if (!project) throw notFound();
    const number = nextIssueNumber(d, projectId);
    const now = ctx.clock();
    const issue: Issue = {
      id: ctx.newId(),
      project_id: projectId,
      number,
      key: `${project.key}-${number}`,
      title: input.title,
      description: input.description ?? "",
      status: input.status || "todo",
      priority: input.priority || "medium",
      // The new-issue form also picks an assignee and labels; they are taken as an update would.
      assignee: assigneeFor(input.assignee_id),
      labels: labelsFor(projectId, input.label_ids),
      created_at: now,
      updated_at: now,
    };
    d.issues.push(issue);
    store.save();
    announce(ctx, "issue.created", projectId, { issue });
    return issue;
  }

  function todoChanged(todo: Todo, action: "created" | "updated" | "deleted") {
    announce(ctx, "todo.changed", todo.project_id, { action, todo });
  }

  return {
    // Issues and labels

    async listIssues(projectId: Id, filters: IssueFilters = {}): Promise<{ issues: Issue[] }> {
      const { status, label } = filters;
      const q = filters.q?.toLowerCase();
      const issues = doc().issues.filter(
        (i) =>
          i.project_id === projectId &&
          (!status || i.status === status) &&
          (!label || i.labels.some((l) => l.name === label)) &&
          (!q ||
            i.title.toLowerCase().includes(q) ||
            i.description.toLowerCase().includes(q) ||
            i.key.toLowerCase().includes(q)),
      );
      return { issues };
    },

    async createIssue(projectId: Id, input: IssueInput): Promise<Issue> {
      return makeIssue(projectId, input);
    },

    async getIssue(issueId: Id): Promise<{ issue: Issue; activity: IssueActivity[] }> {
      return { issue: findIssue(issueId), activity: [] };
    },

    async updateIssue(issueId: Id, changes: IssueChanges): Promise<Issue> {
      const issue = findIssue(issueId);
      const { assignee_id, label_ids, ...rest } = changes;
      Object.assign(issue, rest);
      if ("assignee_id" in changes) issue.assignee = assigneeFor(assignee_id);
      if ("label_ids" in changes) issue.labels = labelsFor(issue.project_id, label_ids);
      issue.updated_at = ctx.clock();
      store.save();
      announce(ctx, "issue.updated", issue.project_id, { issue });
      return issue;
    },

    async getIssueConversation(issueId: Id): Promise<Conversation> {
      const issue = findIssue(issueId);
      return findOrMakeConversation(ctx, issue.project_id, issue.id);
    },

    async issueByKey(projectId: Id, key: string): Promise<IssueRef> {
      const wanted = key.toUpperCase();
      const issue = doc().issues.find((i) => i.project_id === projectId && i.key === wanted);
      if (!issue) throw notFound();
      return { id: issue.id, key: issue.key };
    },

    async createIssueFromMessage(messageId: Id, title?: string | null): Promise<Issue> {
      const d = doc();
      const message = indexOf(d).message(messageId);
      if (!message) throw notFound();
      const conversation = indexOf(d).conversation(message.conversation_id);
      if (!conversation) throw notFound();
      return makeIssue(conversation.project_id, {
        title: title || firstChars(message.body, 80),
        description: message.body,
      });
    },

    async listLabels(projectId: Id): Promise<{ labels: Label[] }> {
      return { labels: doc().labels[projectId] ?? [] };
    },

    async createLabel(projectId: Id, input: { name: string; color: string }): Promise<Label> {
      const d = doc();
      const label: Label = {
        id: ctx.newId(),
        project_id: projectId,
        name: input.name,
        color: input.color,
      };
      const list = d.labels[projectId] ?? [];
      d.labels[projectId] = list;
      list.push(label);
      store.save();
      return label;
    },

    // Todos

    async listTodos(projectId: Id): Promise<{ todos: Todo[] }> {
      return { todos: doc().todos.filter((t) => t.project_id === projectId) };
    },

    async createTodo(projectId: Id, content: string, issueId?: Id | null): Promise<Todo> {
      const now = ctx.clock();
      const todo: Todo = {
        id: ctx.newId(),
        project_id: projectId,
        content,
        done: false,
        created_at: now,
        updated_at: now,
      };
      if (issueId) todo.issue = issueReference(doc(), issueId);
      doc().todos.push(todo);
      store.save();
      todoChanged(todo, "created");
      return todo;
    },

    async updateTodo(todoId: Id, changes: TodoChanges): Promise<Todo> {
      const todo = findTodo(todoId);
      if ("content" in changes && changes.content !== undefined) todo.content = changes.content;
      if ("done" in changes && changes.done !== undefined) todo.done = changes.done;
      if ("issue_id" in changes) {
        if (changes.issue_id) todo.issue = issueReference(doc(), changes.issue_id);
        else delete todo.issue;
      }
      todo.updated_at = ctx.clock();
      store.save();
      todoChanged(todo, "updated");
      return todo;
    },

    async deleteTodo(todoId: Id): Promise<void> {
      const d = doc();
      const todo = d.todos.find((t) => t.id === todoId);
      d.todos = d.todos.filter((t) => t.id !== todoId);
      store.save();
      if (todo) todoChanged(todo, "deleted");
    },

    // Saved issue-list views and board views

    async listSavedFilters(projectId: Id): Promise<{ filters: SavedFilter[] }> {
      return { filters: doc().savedFilters[projectId] ?? [] };
    },

    async createSavedFilter(
      projectId: Id,
      input: { name: string; filters: SavedFilter["filters"] },
    ): Promise<SavedFilter> {
      const d = doc();
      const view: SavedFilter = { id: ctx.newId(), name: input.name, filters: input.filters };
      d.savedFilters[projectId] = [...(d.savedFilters[projectId] ?? []), view];
      store.save();
      return view;
    },

    async deleteSavedFilter(projectId: Id, filterId: Id): Promise<{ deleted: boolean }> {
      removeFrom(doc().savedFilters, projectId, filterId);
      store.save();
      return { deleted: true };
    },

    async listBoards(projectId: Id): Promise<{ boards: Board[] }> {
      return { boards: doc().boards[projectId] ?? [] };
    },

    async createBoard(
      projectId: Id,
      input: { name: string; filters: IssueFilters },
    ): Promise<Board> {
      const d = doc();
      const board: Board = { id: ctx.newId(), name: input.name, filters: input.filters };
      d.boards[projectId] = [...(d.boards[projectId] ?? []), board];
      store.save();
      return board;
    },

    async deleteBoard(projectId: Id, boardId: Id): Promise<{ deleted: boolean }> {
      removeFrom(doc().boards, projectId, boardId);
      store.save();
      return { deleted: true };
    },

    // Briefs

    async listBriefs(
      projectId: Id,
      issueId?: Id | null,
    ): Promise<{ briefs: Brief[]; policy: BriefPolicy }> {
      const d = doc();
      const briefs = d.briefs
        .filter((b) => b.project_id === projectId && (!issueId || b.issue_id === issueId))
        .sort(byCreatedAtDescending);
      const policy = d.projects.find((p) => p.id === projectId)?.brief_policy ?? "on_request";
      return { briefs, policy };
    },

    async createBrief(projectId: Id, input: BriefInput): Promise<Brief> {
      const brief: Brief = {
        id: ctx.newId(),
        project_id: projectId,
        issue_id: input.issue_id ?? null,
        title: input.title,
        summary: input.summary ?? "",
        scene: input.scene ?? {},
        status: "open",
        author_name: doc().user.name,
        created_at: ctx.clock(),
      };
      doc().briefs.push(brief);
      store.save();
      announce(ctx, "brief.created", projectId, { brief_id: brief.id });
      return brief;
    },

    async getBrief(briefId: Id): Promise<Brief> {
      return findBrief(briefId);
    },

    async updateBrief(briefId: Id, changes: BriefChanges): Promise<Brief> {
      const brief = findBrief(briefId);
      if (changes.title != null) brief.title = changes.title;
      if (changes.summary != null) brief.summary = changes.summary;
      if (changes.status != null) brief.status = changes.status;
      if (changes.scene != null) brief.scene = changes.scene;
      brief.updated_at = ctx.clock();
      store.save();
      announce(ctx, "brief.updated", brief.project_id, { brief_id: brief.id });
      return brief;
    },

    async briefConversation(briefId: Id): Promise<Conversation> {
      const brief = findBrief(briefId);
      const d = doc();
      const existing = brief.conversation_id
        ? d.conversations.find((c) => c.id === brief.conversation_id)
        : undefined;
      if (existing) return existing;
      const conversation: Conversation = {
        id: ctx.newId(),
        project_id: brief.project_id,
        kind: "brief",
        issue_id: brief.issue_id ?? null,
        brief_id: brief.id,
        created_at: ctx.clock(),
      };
      d.conversations.push(conversation);
      brief.conversation_id = conversation.id;
      store.save();
      return conversation;
    },

    async setBriefPolicy(projectId: Id, policy: BriefPolicy): Promise<{ policy: BriefPolicy }> {
      const project = doc().projects.find((p) => p.id === projectId);
      if (!project) throw notFound();
      project.brief_policy = policy;
      store.save();
      return { policy };
    },
  };
}
