// Which cards a lane holds and what a drop onto it changes.
import type { Issue } from "../../../core/records";

/** The drag data's type; it carries the dragged issue's id. */
export const DRAG_TYPE = "text/tovra-issue";

/** The lane's cards: issues in its status, never pull requests, in the order received. */
export function laneCards(issues: readonly Issue[], laneId: string): Issue[] {
  return issues.filter((issue) => issue.status === laneId && issue.github?.kind !== "pr");
}

/**
 * The issue a drop should move into the lane: a loaded issue whose status differs. Anything
 * else (no id, an unknown id, the card's own lane) moves nothing.
 */
export function issueToMove(
  issues: readonly Issue[],
  droppedId: string,
  laneId: string,
): Issue | undefined {
  if (!droppedId) return undefined;
  const issue = issues.find((i) => i.id === droppedId);
  return issue && issue.status !== laneId ? issue : undefined;
}

/** The keys that move a focused card one lane left or right: the keyboard's drag and drop. */
export const MOVE_KEYS = "Alt+ArrowLeft Alt+ArrowRight";

/** The lane a card moves to for a key, or undefined when the key moves nothing (or no lane is there). */
export function laneForKey(
  laneIds: readonly string[],
  currentId: string,
  event: { key: string; altKey: boolean; ctrlKey: boolean; metaKey: boolean; shiftKey: boolean },
): string | undefined {
  if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return undefined;
  const step = event.key === "ArrowLeft" ? -1 : event.key === "ArrowRight" ? 1 : 0;
  const at = laneIds.indexOf(currentId);
  if (step === 0 || at < 0) return undefined;
  return laneIds[at + step];
}
