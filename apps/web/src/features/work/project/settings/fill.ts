// Filling a settings form from the project. The page may know the project first from the projects
// list and a moment later from its overview, which is the copy to edit (opened by address, the
// list's copy may be stale or missing): the form takes each fresher copy as long as it still
// shows what it was last filled with, so neither typing is overwritten nor stale values are
// written back.
import { createComputed, on, untrack } from "solid-js";
import type { Project } from "../../../../core/records";

export function createProjectFill(
  project: () => Project | undefined,
  fill: (project: Project | undefined) => void,
  /** What the form shows now, comparable as JSON. */
  shown: () => unknown,
) {
  let filled = "";
  const refill = (current: Project | undefined) => {
    fill(current);
    filled = JSON.stringify(untrack(shown));
  };
  createComputed(
    on(project, (current) => {
      if (filled === "" || JSON.stringify(untrack(shown)) === filled) refill(current);
    }),
  );
  /** Fills from the saved project after a save. */
  return { refill };
}
