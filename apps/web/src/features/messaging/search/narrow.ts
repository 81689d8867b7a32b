// What the project search keeps of a workspace-wide search answer.
import type { SearchResults } from "../../../core/records";

export const SEARCH_DELAY_MS = 250;
export const MIN_QUERY_LENGTH = 2;
export const MAX_ISSUES = 5;
export const MAX_MESSAGES = 5;
export const MAX_TODOS = 3;
export const MESSAGE_PREVIEW_CHARS = 90;

export interface ProjectHits {
  issues: SearchResults["issues"];
  messages: SearchResults["messages"];
  todos: SearchResults["todos"];
}

/** The hits of one project, in the answer's order; projects themselves are dropped. */
export function narrowToProject(answer: SearchResults, projectId: string): ProjectHits {
  const mine = <T extends { project_id: string }>(list: T[] | undefined) =>
    (list ?? []).filter((entry) => entry.project_id === projectId);
  return {
    issues: mine(answer.issues),
    messages: mine(answer.messages),
    todos: mine(answer.todos),
  };
}

export function hasHits(hits: ProjectHits): boolean {
  return hits.issues.length + hits.messages.length + hits.todos.length > 0;
}

/** The shown part of a message hit: the author, ": " and the start of the body. */
export function messageLine(message: { author: string; body: string }): string {
  return `${message.author}: ${Array.from(message.body).slice(0, MESSAGE_PREVIEW_CHARS).join("")}`;
}
