// Deep nesting (block quotes in block quotes, lists in lists) costs the markdown parser a stack
// frame chain per level and time that grows with the square of the depth: a few thousand levels
// overflow the stack. Nesting past what anyone writes on purpose is cut off before parsing.

/** How wide a line's run of quote markers, list markers and indentation may be, in columns. */
export const MAX_NESTING_COLUMNS = 32;

// The run at a line's start that opens nested containers: blanks, ">", and list markers.
const CONTAINER_RUN = /^[ \t>*+\-0-9.)]*/;
const FENCE = /^ {0,3}(`{3,}|~{3,})/;

function columns(run: string): number {
  let width = 0;
  for (const ch of run) width = ch === "\t" ? width + 4 - (width % 4) : width + 1;
  return width;
}

function cutRun(run: string): string {
  let width = 0;
  let end = 0;
  for (const ch of run) {
    const next = ch === "\t" ? width + 4 - (width % 4) : width + 1;
    if (next > MAX_NESTING_COLUMNS) break;
    width = next;
    end++;
  }
  return run.slice(0, end);
}

/**
 * The text with every line's opening run of containers cut to MAX_NESTING_COLUMNS columns; lines
 * inside top-level fenced code blocks stay as they are.
 */
export function limitNesting(text: string): string {
  if (text.length <= MAX_NESTING_COLUMNS) return text;
  let fence: string | undefined;
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i] as string;
    const opener = FENCE.exec(line)?.[1];
    if (fence) {
      if (opener && opener[0] === fence[0] && opener.length >= fence.length) fence = undefined;
      continue;
    }
    if (opener) {
      fence = opener;
      continue;
    }
    const run = CONTAINER_RUN.exec(line)?.[0] ?? "";
    if (columns(run) > MAX_NESTING_COLUMNS) lines[i] = cutRun(run) + line.slice(run.length);
  }
  return lines.join("\n");
}
