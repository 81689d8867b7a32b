// The colour picker's palette and its rule for typed colours.

export const PALETTE = [
  "#06b6d4",
  "#0ea5e9",
  "#3b82f6",
  "#6366f1",
  "#8b5cf6",
  "#a855f7",
  "#d946ef",
  "#db2777",
  "#f43f5e",
  "#ef4444",
  "#f97316",
  "#ca8a04",
  "#eab308",
  "#84cc16",
  "#16a34a",
  "#0d9488",
  "#14b8a6",
  "#64748b",
] as const;

export const DEFAULT_COLOR = "#06b6d4";

/** A typed colour lower-cased when it is "#" and six hexadecimal digits, else undefined. */
export function customColor(text: string): string | undefined {
  const value = text.trim().toLowerCase();
  return /^#[0-9a-f]{6}$/.test(value) ? value : undefined;
}
