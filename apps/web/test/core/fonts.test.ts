import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  applyKnownFonts,
  FONT_STACKS,
  findMissingFonts,
  type MeasureText,
  MISSING_FONTS_KEY,
  rememberMissingFonts,
} from "../../src/core/fonts";

/** A device with these families: text in a font list takes the first one it has. */
function device(installed: string[]): MeasureText {
  const widths: Record<string, number> = { monospace: 600, serif: 500 };
  installed.forEach((family, i) => {
    widths[family] = 400 + i;
  });
  return (font) => {
    const families = font.replace(/^72px /, "").split(", ");
    const used = families.find((family) => family in widths);
    if (!used) throw new Error(`no generic family in ${font}`);
    return widths[used] ?? 0;
  };
}

const root = () => document.documentElement;

beforeEach(() => {
  localStorage.clear();
  root().removeAttribute("style");
});
afterEach(() => root().removeAttribute("style"));

describe("font stacks", () => {
  it("are the style sheet's own", () => {
    const css = readFileSync(join(__dirname, "../../src/styles.css"), "utf8");
    for (const [variable, stack] of Object.entries(FONT_STACKS)) {
      expect(css).toContain(`${variable}: ${stack.join(", ")};`);
    }
  });

  it.each([
    {
      installed: [],
      missing: [
        '"Inter"',
        "system-ui",
        "ui-monospace",
        '"SF Mono"',
        '"Cascadia Code"',
        "Menlo",
        "Consolas",
      ],
    },
    {
      installed: ["system-ui", '"Cascadia Code"', "Consolas"],
      missing: ['"Inter"', "ui-monospace", '"SF Mono"', "Menlo"],
    },
    {
      installed: [
        '"Inter"',
        "system-ui",
        "ui-monospace",
        '"SF Mono"',
        '"Cascadia Code"',
        "Menlo",
        "Consolas",
      ],
      missing: [],
    },
  ])("finds the named families a device lacks ($installed)", ({ installed, missing }) => {
    expect(findMissingFonts(device(installed))).toEqual(missing);
  });

  it("leaves the missing families out from the next start on, keeping the order and the generic", () => {
    applyKnownFonts();
    expect(root().style.getPropertyValue("--font-sans")).toBe("");

    rememberMissingFonts(device(["system-ui", "Consolas"]));
    expect(JSON.parse(localStorage.getItem(MISSING_FONTS_KEY) ?? "")).toEqual([
      '"Inter"',
      "ui-monospace",
      '"SF Mono"',
      '"Cascadia Code"',
      "Menlo",
    ]);
    applyKnownFonts();
    expect(root().style.getPropertyValue("--font-sans")).toBe("system-ui, sans-serif");
    expect(root().style.getPropertyValue("--font-mono")).toBe("Consolas, monospace");
  });

  it("sets nothing when every family is there, and never drops the generic family", () => {
    rememberMissingFonts(device([...FONT_STACKS["--font-sans"], ...FONT_STACKS["--font-mono"]]));
    applyKnownFonts();
    expect(root().getAttribute("style")).toBeNull();

    localStorage.setItem(MISSING_FONTS_KEY, JSON.stringify(['"Inter"', "sans-serif", 7]));
    applyKnownFonts();
    expect(root().style.getPropertyValue("--font-sans")).toBe("system-ui, sans-serif");
  });

  it.each(["not json", "{}", '"Inter"'])("ignores a stored value it cannot read (%j)", (stored) => {
    localStorage.setItem(MISSING_FONTS_KEY, stored);
    applyKnownFonts();
    expect(root().getAttribute("style")).toBeNull();
  });
});
