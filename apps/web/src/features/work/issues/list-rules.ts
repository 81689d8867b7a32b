// What the issue list shows and which keys it takes.
import {
  type Issue,
  resolveStatus,
  type SavedFilter,
  type StatusDefinition,
} from "../../../core/records";

export const CHIPS = [
  { value: "all", label: "All" },
  { value: "open", label: "Open" },
  { value: "mine", label: "Mine" },
  { value: "done", label: "Done" },
] as const;

export type Chip = (typeof CHIPS)[number]["value"];

export function isChip(value: unknown): value is Chip {
  return CHIPS.some((chip) => chip.value === value);
}

/**
 * The issues the list shows, in the order received: never pull requests; then by chip; then
 * those whose title holds the trimmed filter, in any case.
 */
export function filterIssues(
  issues: readonly Issue[],
  chip: Chip,
  titleFilter: string,
  statuses: readonly StatusDefinition[],
  userId: string | undefined,
): Issue[] {
  const needle = titleFilter.trim().toLowerCase();
  const closed = (issue: Issue) => resolveStatus(issue.status, statuses).closed === true;
  return issues.filter((issue) => {
    if (issue.github?.kind === "pr") return false;
    if (chip === "open" && closed(issue)) return false;
    if (chip === "done" && !closed(issue)) return false;
    if (chip === "mine" && (!userId || issue.assignee?.id !== userId)) return false;
    return !needle || issue.title.toLowerCase().includes(needle);
  });
}

/** The chip and text a saved view sets; members of the wrong kind are left alone. */
export function savedViewChanges(view: Pick<SavedFilter, "filters">): { chip?: Chip; q?: string } {
  const filters = (view.filters ?? {}) as Record<string, unknown>;
  return {
    ...(isChip(filters.chip) && { chip: filters.chip }),
    ...(typeof filters.q === "string" && { q: filters.q }),
  };
}

const TYPING_TAGS = new Set(["INPUT", "TEXTAREA", "SELECT", "BUTTON", "A"]);

/** Whether the list leaves a key alone: taken already, with a modifier, or typed into a control. */
export function keyIgnored(event: KeyboardEvent, dialogOpen: boolean): boolean {
  if (event.defaultPrevented || dialogOpen) return true;
  if (event.metaKey || event.ctrlKey || event.altKey) return true;
  const target = event.target;
  if (!(target instanceof Element)) return false;
  if (TYPING_TAGS.has(target.tagName)) return true;
  return target.closest("[contenteditable]:not([contenteditable='false'])") !== null;
}

/** The selection after a key: one step down or up, never past either end. */
export function movedSelection(index: number, key: string, count: number): number | undefined {
  if (key === "j" || key === "ArrowDown") return Math.min(index + 1, Math.max(count - 1, 0));
  if (key === "k" || key === "ArrowUp") return Math.max(index - 1, 0);
  return undefined;
}
