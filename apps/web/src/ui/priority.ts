// The five issue priorities in picker order, with the filled bars of their three-bar icon.
import type { Priority } from "../core/records";

export interface PriorityInfo {
  value: Priority;
  label: string;
  /** Filled bars of the three-bar icon. */
  bars: number;
}

const NONE: PriorityInfo = { value: "none", label: "None", bars: 0 };

export const PRIORITIES: readonly PriorityInfo[] = [
  NONE,
  { value: "urgent", label: "Urgent", bars: 3 },
  { value: "high", label: "High", bars: 3 },
  { value: "medium", label: "Medium", bars: 2 },
  { value: "low", label: "Low", bars: 1 },
];

/** The priority with that value; anything unknown reads as "None". */
export function priorityInfo(value: string | null | undefined): PriorityInfo {
  return PRIORITIES.find((p) => p.value === value) ?? NONE;
}
