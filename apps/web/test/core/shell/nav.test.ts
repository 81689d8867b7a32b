import { describe, expect, it } from "vitest";
import { closeNav, isActivePath, navOpen, toggleNav } from "../../../src/core/shell/nav";

describe("isActivePath", () => {
  it.each([
    ["/app/p/7", "/app/p/7", true],
    ["/app/p/7/board", "/app/p/7", true],
    ["/app/p/7/", "/app/p/7", true],
    ["/APP/P/7", "/app/p/7", true],
    ["/app/p/70", "/app/p/7", false],
    ["/app/inbox", "/app/p/7", false],
    ["/app", "/app/settings", false],
  ])("%s against %s → %s", (current, link, active) => {
    expect(isActivePath(current, link)).toBe(active);
  });
});

describe("navigation state", () => {
  it("toggles open and closed, and closes from either state", () => {
    expect(navOpen()).toBe(false);
    toggleNav();
    expect(navOpen()).toBe(true);
    closeNav();
    expect(navOpen()).toBe(false);
    closeNav();
    expect(navOpen()).toBe(false);
  });
});
