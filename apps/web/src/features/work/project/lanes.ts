// The rules of the lane editor: its limits, new lanes, the ids of renamed new lanes, and what
// saving sends (null for an untouched default set, otherwise the list).
import { DEFAULT_STATUSES, type StatusDefinition } from "../../../core/records";

export const MAX_LANES = 24;
const MIN_LANES = 1;
const NEW_LANE_LABEL = "New lane";
const NEW_LANE_COLOR = "#06b6d4";

/** A lane as the editor holds it: the closed flag always set. */
export interface Lane {
  id: string;
  label: string;
  color: string;
  closed: boolean;
}

export function lanesFrom(statuses: readonly StatusDefinition[]): Lane[] {
  return statuses.map((s) => ({ id: s.id, label: s.label, color: s.color, closed: !!s.closed }));
}

export function canAddLane(lanes: readonly Lane[]): boolean {
  return lanes.length < MAX_LANES;
}

export function canRemoveLane(lanes: readonly Lane[]): boolean {
  return lanes.length > MIN_LANES;
}

/** `base`, or `base_2`, `base_3`, ... - the first that no other lane uses. */
function freeId(base: string, taken: ReadonlySet<string>): string {
  if (!taken.has(base)) return base;
  let n = 2;
  while (taken.has(`${base}_${n}`)) n++;
  return `${base}_${n}`;
}

/**
 * Appends a lane named `lane_<new number of lanes>`. After a removal that number can already be
 * in use by an earlier new lane; the next free number is taken then, since two lanes sharing an
 * id would merge on the board.
 */
export function addLane(lanes: readonly Lane[]): Lane[] {
  if (!canAddLane(lanes)) return [...lanes];
  const taken = new Set(lanes.map((l) => l.id));
  let n = lanes.length + 1;
  while (taken.has(`lane_${n}`)) n++;
  return [
    ...lanes,
    { id: `lane_${n}`, label: NEW_LANE_LABEL, color: NEW_LANE_COLOR, closed: false },
  ];
}

export function removeLane(lanes: readonly Lane[], index: number): Lane[] {
  if (!canRemoveLane(lanes)) return [...lanes];
  return lanes.filter((_, i) => i !== index);
}

/** A label as an id: lower case, every run of other characters than a-z and 0-9 as "_". */
export function idFromLabel(label: string): string {
  return label
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "_")
    .replace(/^_+|_+$/g, "");
}

/**
 * The lane after its label was changed (the editor does this when the field is left). A lane
 * still named `lane_...` takes its id from the label; a label with no letter or digit keeps the
 * id. An id another lane already has gets a number, so ids stay unique.
 */
export function relabelLane(lanes: readonly Lane[], index: number, label: string): Lane[] {
  return lanes.map((lane, i) => {
    if (i !== index) return lane;
    if (!lane.id.startsWith("lane_")) return { ...lane, label };
    const derived = idFromLabel(label);
    if (derived === "") return { ...lane, label };
    const taken = new Set(lanes.filter((_, j) => j !== index).map((l) => l.id));
    return { ...lane, label, id: freeId(derived, taken) };
  });
}

/** Whether the lanes are exactly the default set: same ids, labels, colours, flags and order. */
function isDefaultLaneSet(lanes: readonly Lane[]): boolean {
  return (
    lanes.length === DEFAULT_STATUSES.length &&
    lanes.every((lane, i) => {
      const d = DEFAULT_STATUSES[i];
      return (
        !!d &&
        lane.id === d.id &&
        lane.label === d.label &&
        lane.color === d.color &&
        lane.closed === !!d.closed
      );
    })
  );
}

/** What `setProjectStatuses` receives: null for the default set, else the lanes in order. */
export function statusesToSave(lanes: readonly Lane[]): StatusDefinition[] | null {
  if (isDefaultLaneSet(lanes)) return null;
  return lanes.map((l) => ({ id: l.id, label: l.label, color: l.color, closed: l.closed }));
}
