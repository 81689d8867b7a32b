import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  chatStyle,
  clockFormat,
  dragThreadWidth,
  initPrefs,
  setChatStyle,
  setClockFormat,
  storeThreadWidth,
  theme,
  threadWidth,
  toggleTheme,
} from "../../src/core/prefs";

function prefersLight(light: boolean) {
  vi.spyOn(window, "matchMedia").mockImplementation(
    (query: string) =>
      ({
        matches: light && query === "(prefers-color-scheme: light)",
        media: query,
      }) as MediaQueryList,
  );
}

const root = () => document.documentElement;
const themeColor = () =>
  document.querySelector('meta[name="theme-color"]')?.getAttribute("content");

beforeEach(() => {
  localStorage.clear();
  document.head.innerHTML = '<meta name="theme-color" content="#0a0a0b">';
  root().className = "dark";
  root().removeAttribute("style");
});
afterEach(() => vi.restoreAllMocks());

describe("theme", () => {
  it("follows the system at first, then the stored choice only", () => {
    prefersLight(true);
    initPrefs();
    expect(theme()).toBe("light");
    expect(root().classList.contains("dark")).toBe(false);
    expect(themeColor()).toBe("#fafaf8");

    toggleTheme();
    expect(localStorage.getItem("tovra.theme")).toBe("dark");
    expect(root().classList.contains("dark")).toBe(true);
    expect(themeColor()).toBe("#0a0a0b");

    // Next page load: the system still prefers light, but the stored choice decides.
    initPrefs();
    expect(theme()).toBe("dark");
  });

  it.each([
    [null, false, "dark"],
    ["sepia", true, "light"],
    ["light", false, "light"],
    ["dark", true, "dark"],
  ])("stored %j with a light system %s → %s", (stored, light, expected) => {
    if (stored !== null) localStorage.setItem("tovra.theme", stored);
    prefersLight(light);
    initPrefs();
    expect(theme()).toBe(expected);
  });

  it("sets the accent inline for either theme and removes the obsolete accent key", () => {
    localStorage.setItem("tovra.accent", "#ff0000");
    localStorage.setItem("tovra.theme", "dark");
    initPrefs();
    expect(localStorage.getItem("tovra.accent")).toBeNull();
    expect(root().style.getPropertyValue("--accent")).toBe("#06b6d4");
    // The inline ink wins over the dark palette's lighter ink.
    expect(root().style.getPropertyValue("--accent-ink")).toBe("#0891b2");
    expect(root().style.getPropertyValue("--accent-soft")).toMatch(/14%/);
    toggleTheme();
    expect(root().style.getPropertyValue("--accent-soft")).toMatch(/10%/);
  });
});

describe("chat style and clock", () => {
  it.each([
    [null, "grouped"],
    ["bubbles", "bubbles"],
    ["bubble", "grouped"],
    ["BUBBLES", "grouped"],
  ])("chat style stored %j → %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem("tovra.chatStyle", stored);
    initPrefs();
    expect(chatStyle()).toBe(expected);
  });

  it.each([
    [null, "system"],
    ["", "system"],
    ["system", "system"],
    ["12", "12"],
    ["24", "24"],
    ["13", "24"],
  ])("clock stored %j → %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem("tovra.clock", stored);
    initPrefs();
    expect(clockFormat()).toBe(expected);
  });

  it("stores changes at once", () => {
    setChatStyle("bubbles");
    setClockFormat("12");
    expect(localStorage.getItem("tovra.chatStyle")).toBe("bubbles");
    expect(localStorage.getItem("tovra.clock")).toBe("12");
    expect(chatStyle()).toBe("bubbles");
    expect(clockFormat()).toBe("12");
  });
});

describe("thread width", () => {
  it.each([
    [null, 384],
    ["", 384],
    ["0", 384],
    ["-20", 384],
    ["wide", 384],
    ["Infinity", 384],
    ["512", 512],
    ["300.5", 300.5],
    ["2000", 2000],
  ])("stored %j → %d", (stored, expected) => {
    if (stored !== null) localStorage.setItem("tovra.threadWidth", stored);
    expect(threadWidth()).toBe(expected);
  });

  it("stores the width as decimal text and limits dragging to 260..90% of the window", () => {
    storeThreadWidth(455.5);
    expect(localStorage.getItem("tovra.threadWidth")).toBe("455.5");
    expect(dragThreadWidth(1200, 1190)).toBe(260);
    expect(dragThreadWidth(1200, 0)).toBe(1080);
    expect(dragThreadWidth(1200, 700)).toBe(500);
    // A tiny window still allows the minimum.
    expect(dragThreadWidth(200, 0)).toBe(260);
  });
});
