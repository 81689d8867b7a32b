// The copy of this device's workspace to a workspace on a server: sign in, then recreate every
// local project there through the ordinary server operations, in the order that keeps references
// intact (a reply after its parent, a brief after its issue). Nothing is undone when a step fails;
// the local document changes only by its `synced_at` mark, set when everything was copied.

import { stripTrailingSlashes } from "../core/address";
import type { Api, CreateIssueInput } from "../core/api/types";
import type { Attachment, Id, Message } from "../core/records";
import { indexOf } from "./indexes";
import { findConversation } from "./messaging";
import type { LocalStore } from "./persistence";

export interface SyncCounts {
  projects: number;
  messages: number;
  issues: number;
  todos: number;
  briefs: number;
}

export interface SyncDependencies {
  store: LocalStore;
  /** An API client for a server address, with a bearer token or none. */
  client(address: string, token?: string): Api;
  /** The stored content of an attachment as a file, or nothing when it is gone. */
  readAttachment(attachment: Attachment): Promise<File | undefined>;
}

/** Reads an attachment's content through its object URL; nothing if it has none or it is gone. */
export async function readThroughObjectURL(attachment: Attachment): Promise<File | undefined> {
  if (!attachment.url) return undefined;
  try {
    const response = await fetch(attachment.url);
    if (!response.ok) return undefined;
    const blob = await response.blob();
    return new File([blob], attachment.filename, { type: attachment.content_type });
  } catch {
    return undefined;
  }
}

/** Oldest first, comparing the ISO strings; equal times keep posting order. */
function inTimeOrder(messages: readonly Message[]): Message[] {
  return [...messages].sort((a, b) =>
    a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : 0,
  );
}

export async function syncToServer(
  deps: SyncDependencies,
  serverUrl: string,
  email: string,
  password: string,
  progress: (text: string) => void = () => {},
): Promise<SyncCounts> {
  const { store } = deps;
  await store.ready;
  const address = stripTrailingSlashes(serverUrl);

  progress("Signing in");
  const signedIn = await deps.client(address).login({ email, password });
  if (!signedIn?.token) throw new Error("server did not return a token");
  const server = deps.client(address, signedIn.token);
  const workspace = signedIn.workspaces?.[0];
  if (!workspace) throw new Error("account has no workspace");

  const counts: SyncCounts = { projects: 0, messages: 0, issues: 0, todos: 0, briefs: 0 };
  const doc = store.document;

  /** Posts a conversation's messages in time order, replies to their parent's copy. */
  async function replay(
    from: Id,
    to: Id,
    projectName: string,
    uploadTo: Id | undefined,
  ): Promise<void> {
    const copies = new Map<Id, Id>();
    for (const message of inTimeOrder(indexOf(doc).messagesOf(from))) {
      if (uploadTo) progress(`Message in ${projectName}`);
      const uploaded: Id[] = [];
      for (const attachment of uploadTo ? message.attachments : []) {
        const record = doc.attachments[attachment.id];
        const file = record && (await deps.readAttachment(record));
        if (!file || !uploadTo) continue;
        uploaded.push((await server.uploadAttachment(uploadTo, file)).id);
      }
      const parent = message.parent?.id ? copies.get(message.parent.id) : undefined;
      const posted = await server.postMessage(
        to,
        message.body,
        uploaded.length > 0 ? uploaded : undefined,
        parent ?? null,
      );
      copies.set(message.id, posted.id);
      counts.messages++;
    }
  }

  for (const project of [...doc.projects]) {
    progress(`Project ${project.name}`);
    const created = await server.createProject({
      workspace_id: workspace.id,
      name: project.name,
      key: project.key,
      description: project.description,
      ...(project.icon ? { icon: project.icon } : {}),
      ...(project.color ? { color: project.color } : {}),
    });
    counts.projects++;
    if (project.statuses && project.statuses.length > 0) {
      await server.setProjectStatuses(created.id, project.statuses);
    }
    for (const view of doc.savedFilters[project.id] ?? []) {
      await server.createSavedFilter(created.id, { name: view.name, filters: view.filters });
    }
    for (const board of doc.boards[project.id] ?? []) {
      await server.createBoard(created.id, { name: board.name, filters: board.filters });
    }

    const chat = await server.projectConversation(created.id);
    const localChat = findConversation(doc, project.id, null);
    if (localChat) await replay(localChat.id, chat.id, project.name, created.id);

    const issueCopies = new Map<Id, Id>();
    for (const issue of doc.issues.filter((i) => i.project_id === project.id)) {
      progress(`Issue ${issue.key}`);
      // The server gives a new issue its first status; a different one is set after.
      const input = {
        title: issue.title,
        description: issue.description,
        priority: issue.priority,
      };
      const copy = await server.createIssue(created.id, input as CreateIssueInput);
      issueCopies.set(issue.id, copy.id);
      if (issue.status !== "todo") await server.updateIssue(copy.id, { status: issue.status });
      counts.issues++;
    }

    for (const todo of doc.todos.filter((t) => t.project_id === project.id)) {
      await server.createTodo(created.id, todo.content);
      if (todo.done) {
        const { todos } = await server.listTodos(created.id);
        const first = todos.find((t) => t.content === todo.content);
        if (first) await server.updateTodo(first.id, { done: true });
      }
      counts.todos++;
    }

    for (const brief of doc.briefs.filter((b) => b.project_id === project.id)) {
      progress(`Brief ${brief.title}`);
      const issueCopy = brief.issue_id ? issueCopies.get(brief.issue_id) : undefined;
      const copy = await server.createBrief(created.id, {
        title: brief.title,
        summary: brief.summary,
        scene: brief.scene,
        ...(issueCopy ? { issue_id: issueCopy } : {}),
      });
      counts.briefs++;
      if (brief.status !== "open") await server.updateBrief(copy.id, { status: brief.status });
      if (brief.conversation_id) {
        const comments = await server.briefConversation(copy.id);
        await replay(brief.conversation_id, comments.id, project.name, undefined);
      }
    }
  }

  store.markSynced();
  progress("Done");
  return counts;
}
