import { describe, expect, it } from "vitest";
import { AUTHOR_COLORS, authorColor, initials, relativeTime } from "../../src/core/display";

describe("initials", () => {
  it.each([
    ["Ada Lovelace", "AL"],
    ["grace brewster murray hopper", "GB"],
    ["  solo  ", "S"],
    ["", "?"],
    ["   ", "?"],
    [undefined, "?"],
    ["😀 smile", "😀S"],
  ])("%j → %s", (name, expected) => {
    expect(initials(name)).toBe(expected);
  });
});

describe("authorColor", () => {
  it("takes the chosen colour when the map knows the name, else a stable palette entry", () => {
    expect(authorColor("Ada", new Map([["Ada", "#123456"]]))).toBe("#123456");
    // "Ab" hashes to 65 * 31 + 98 = 2113, and 2113 % 8 = 1.
    expect(authorColor("Ab")).toBe(AUTHOR_COLORS[1]);
    expect(authorColor("")).toBe(AUTHOR_COLORS[0]);
    // Long names overflow 32 bits; the hash must stay an unsigned integer.
    const long = "x".repeat(500);
    expect(AUTHOR_COLORS).toContain(authorColor(long));
    expect(authorColor(long)).toBe(authorColor(long));
  });
});

describe("relativeTime", () => {
  const now = new Date("2026-06-15T12:00:00.000Z");
  it.each([
    ["2026-06-15T11:59:30.000Z", "just now"],
    ["2026-06-15T11:55:00.000Z", "5m ago"],
    ["2026-06-15T11:00:00.001Z", "59m ago"],
    ["2026-06-15T09:00:00.000Z", "3h ago"],
    ["2026-06-13T12:00:00.000Z", "2d ago"],
    ["not a time", ""],
    ["", ""],
  ])("%s → %j", (time, expected) => {
    expect(relativeTime(time, now)).toBe(expected);
  });

  it("writes older times as a short date, with the year only when it differs", () => {
    const sameYear = relativeTime("2026-01-02T12:00:00.000Z", now);
    const lastYear = relativeTime("2025-01-02T12:00:00.000Z", now);
    expect(sameYear).not.toMatch(/2026/);
    expect(lastYear).toMatch(/2025/);
  });
});
