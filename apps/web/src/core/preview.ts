// What a message or a file shows in one short line: the plain preview of a formatted text (rows,
// the palette, pins, replies) and the size text of a file.

// A preview is one short line: only the start of a text is read, and a link's parts are looked
// for within bounds, so a long text of brackets costs no more than a short one.
const PREVIEW_SOURCE_MAX = 4_000;

/** A formatted text as one line of plain text. */
export function plainPreview(text: string): string {
  return text
    .slice(0, PREVIEW_SOURCE_MAX)
    .replace(/!\[[^\]]{0,500}\]\([^)]{0,1000}\)/g, "")
    .replace(/\[([^\]]{0,500})\]\([^)]{0,1000}\)/g, "$1")
    .replace(/[*_~`#>]+/g, "")
    .replace(/\s+/g, " ")
    .trim();
}

const units = ["B", "KiB", "MiB", "GiB", "TiB"];

/** A byte count as "512 B", "2 KiB", "1.5 MiB". */
export function sizeText(bytes: number): string {
  let v = Number.isFinite(bytes) ? Math.max(0, bytes) : 0;
  let unit = 0;
  while (v >= 1024 && unit < units.length - 1) {
    v /= 1024;
    unit++;
  }
  const number = unit === 0 ? String(Math.round(v)) : String(Math.round(v * 10) / 10);
  return `${number} ${units[unit]}`;
}
