// Which items the project sidebar shows, and how it words them.
import {
  type BriefPolicy,
  type Issue,
  resolveStatus,
  type StatusDefinition,
  type Todo,
} from "../../../core/records";

export const SIDEBAR_ISSUES = 5;
export const SIDEBAR_REVIEWS = 3;

/** Statuses whose cards carry a coloured left edge. */
const EDGED_STATUSES = new Set(["backlog", "todo", "in_progress", "review"]);

/** Issues that are not pull requests and whose status is not a closed one, in the order given. */
export function openIssues(
  issues: readonly Issue[],
  statuses?: readonly StatusDefinition[] | null,
): Issue[] {
  return issues.filter(
    (issue) => issue.github?.kind !== "pr" && !resolveStatus(issue.status, statuses).closed,
  );
}

export function hasStatusEdge(status: string): boolean {
  return EDGED_STATUSES.has(status);
}

/** "On request — only when asked" for the default policy, otherwise the policy itself. */
export function policyText(policy: BriefPolicy | string | undefined | null): string {
  return !policy || policy === "on_request" ? "On request — only when asked" : policy;
}

export function briefCountText(count: number): string {
  return `${count} ${count === 1 ? "brief" : "briefs"}`;
}

/** In progress first, then open items, then done ones; equal ranks keep their order. */
export function sidebarTodoOrder(todos: readonly Todo[]): Todo[] {
  const rank = (t: Todo) => (t.status === "in_progress" ? 0 : t.done ? 2 : 1);
  return todos
    .map((todo, at) => ({ todo, at }))
    .sort((a, b) => rank(a.todo) - rank(b.todo) || a.at - b.at)
    .map((entry) => entry.todo);
}

/** Only addresses that open a page: http(s), a path on this origin, or an object URL. */
export function safeHref(url: string | null | undefined): string | undefined {
  if (!url) return undefined;
  if (url.startsWith("/") && !url.startsWith("//")) return url;
  return /^(https?:|blob:)/i.test(url) ? url : undefined;
}
