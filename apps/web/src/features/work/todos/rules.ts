// The todo lists' rules: how each list changes `done`, and the sidebar's working line.
import type { TodoUpdate } from "../../../core/api/types";
import type { Todo } from "../../../core/records";

/** The work list under the board flips `done` alone. */
export function workListToggle(todo: Pick<Todo, "done">): TodoUpdate {
  return { done: !todo.done };
}

/** The sidebar flips `done` together with the status that matches it. */
export function sidebarToggle(todo: Pick<Todo, "done">): TodoUpdate {
  return todo.done ? { done: false, status: "todo" } : { done: true, status: "done" };
}

export function openCount(todos: readonly Todo[]): number {
  return todos.filter((t) => !t.done).length;
}

/** "<names> working — <n> active" while items are in progress, else undefined. */
export function workingLine(todos: readonly Todo[]): string | undefined {
  const working = todos.filter((t) => t.status === "in_progress");
  if (working.length === 0) return undefined;
  const names = working.map((t) => t.agent?.name || "Someone").join(", ");
  return `${names} working — ${working.length} active`;
}
