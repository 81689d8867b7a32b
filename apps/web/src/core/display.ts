// Small display helpers shared by many screens: initials, author colours and relative times.
// (One-line previews and file sizes: preview.ts.)

/** The first character of each of the first two words of a name, upper-cased; "?" when blank. */
export function initials(name: string | null | undefined): string {
  const words = (name ?? "").trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  return words
    .slice(0, 2)
    .map((w) => firstChar(w).toUpperCase())
    .join("");
}

// A whole code point, so that a name starting with an emoji keeps it intact.
function firstChar(word: string): string {
  return String.fromCodePoint(word.codePointAt(0) ?? 63);
}

/** Stable 32-bit string hash over UTF-16 code units: h = h * 31 + c. */
export function hashText(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) {
    h = (Math.imul(h, 31) + text.charCodeAt(i)) >>> 0;
  }
  return h;
}

export const AUTHOR_COLORS = [
  "#0d9488",
  "#3b82f6",
  "#8b5cf6",
  "#db2777",
  "#ca8a04",
  "#16a34a",
  "#f43f5e",
  "#0ea5e9",
] as const;

/**
 * The text colour for a name drawn in `color`: the colour mixed with the text colour so that it
 * stays readable on the page in both themes (the mix is `--name-mix` of the palette).
 */
export function nameInk(color: string): string {
  return `color-mix(in srgb, ${color} var(--name-mix), var(--fg))`;
}

/** The colour a name is drawn in: a chosen colour from the map, else one of the palette by hash. */
export function authorColor(name: string, chosen?: ReadonlyMap<string, string>): string {
  const picked = chosen?.get(name);
  if (picked) return picked;
  return AUTHOR_COLORS[hashText(name) % AUTHOR_COLORS.length] as string;
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "just now", "5m ago", "3h ago", "2d ago", then a short date; empty for an unreadable time. */
export function relativeTime(time: string | null | undefined, now: Date = new Date()): string {
  if (!time) return "";
  const t = new Date(time);
  if (Number.isNaN(t.getTime())) return "";
  const d = now.getTime() - t.getTime();
  if (d < MINUTE) return "just now";
  if (d < HOUR) return `${Math.floor(d / MINUTE)}m ago`;
  if (d < DAY) return `${Math.floor(d / HOUR)}h ago`;
  if (d < 7 * DAY) return `${Math.floor(d / DAY)}d ago`;
  const opts: Intl.DateTimeFormatOptions = { month: "short", day: "numeric" };
  if (t.getFullYear() !== now.getFullYear()) opts.year = "numeric";
  return t.toLocaleDateString(undefined, opts);
}
