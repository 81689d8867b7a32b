// The font stacks, trimmed to the families this device has.
//
// A family the device lacks draws nothing, yet some engines look it up again for every size and
// weight on the page: WebKit on Linux spends about 3 ms per missing family and size in fontconfig,
// some 60 ms before the first screen with the sans stack alone. So the page remembers which named
// families were missing when it last looked, and from the next start on leaves them out of the
// stacks before anything is laid out. What is drawn stays the same: the stack still names every
// family the device has, in the same order. It looks again once the first screen is up, so a font
// installed or removed since counts from the start after.
import { readStored, writeStored } from "./storage";

/** The style sheet's stacks (styles.css), as lists; the last of each is a generic family. */
export const FONT_STACKS = {
  "--font-sans": ['"Inter"', "system-ui", "sans-serif"],
  "--font-mono": ["ui-monospace", '"SF Mono"', '"Cascadia Code"', "Menlo", "Consolas", "monospace"],
};

export const MISSING_FONTS_KEY = "tovra.missingFonts";

/** The width of a sample text drawn in a CSS font (size and family list). */
export type MeasureText = (font: string) => number;

/** Sets the stacks without the families last found missing; before the first layout. */
export function applyKnownFonts(root: HTMLElement = document.documentElement): void {
  const missing = readMissing();
  if (missing.size === 0) return;
  for (const [variable, stack] of Object.entries<readonly string[]>(FONT_STACKS)) {
    const kept = stack.filter((family, i) => i === stack.length - 1 || !missing.has(family));
    if (kept.length < stack.length) root.style.setProperty(variable, kept.join(", "));
  }
}

/**
 * The named (not generic) families of the stacks that the engine does not find. A family it
 * finds draws the sample the same whichever generic family follows it; a missing one falls
 * through to the generic, and monospace and serif draw it at different widths.
 */
export function findMissingFonts(measure: MeasureText): string[] {
  const missing: string[] = [];
  for (const stack of Object.values<readonly string[]>(FONT_STACKS)) {
    for (const family of stack.slice(0, -1)) {
      if (measure(`72px ${family}, monospace`) !== measure(`72px ${family}, serif`)) {
        missing.push(family);
      }
    }
  }
  return missing;
}

/** Looks at which families are missing now and keeps the answer for the next start. */
export function rememberMissingFonts(measure: MeasureText | undefined = canvasMeasure()): void {
  if (!measure) return;
  const missing = findMissingFonts(measure);
  const value = JSON.stringify(missing);
  if (readStored(MISSING_FONTS_KEY) !== value) writeStored(MISSING_FONTS_KEY, value);
}

function readMissing(): Set<string> {
  try {
    const parsed: unknown = JSON.parse(readStored(MISSING_FONTS_KEY) ?? "[]");
    if (!Array.isArray(parsed)) return new Set();
    return new Set(parsed.filter((family): family is string => typeof family === "string"));
  } catch {
    return new Set();
  }
}

const SAMPLE = "mmmmmmmmmmlli WQ 0123";

function canvasMeasure(): MeasureText | undefined {
  const context = document.createElement("canvas").getContext("2d");
  if (!context) return undefined;
  return (font) => {
    context.font = font;
    return context.measureText(SAMPLE).width;
  };
}
