import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { initPrefs } from "../../../src/core/prefs";
import { AppearanceRows } from "../../../src/core/settings/appearance";

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("tovra.theme", "dark");
  initPrefs();
});
afterEach(cleanup);

describe("appearance rows", () => {
  it("marks the current choices and stores a new one on click", () => {
    render(() => <AppearanceRows />);
    const pressed = () =>
      screen.getAllByRole("button").filter((b) => b.getAttribute("aria-pressed") === "true");
    expect(pressed().map((b) => b.textContent)).toEqual(["Left aligned", "System"]);

    fireEvent.click(screen.getByRole("button", { name: "Two-sided" }));
    fireEvent.click(screen.getByRole("button", { name: "24-hour" }));
    expect(pressed().map((b) => b.textContent)).toEqual(["Two-sided", "24-hour"]);
    expect(localStorage.getItem("tovra.chatStyle")).toBe("bubbles");
    expect(localStorage.getItem("tovra.clock")).toBe("24");
  });

  it("toggles the theme from its row and shows the fixed accent", () => {
    render(() => <AppearanceRows />);
    fireEvent.click(screen.getByRole("button", { name: "Dark" }));
    expect(screen.getByRole("button", { name: "Light" })).toBeTruthy();
    expect(localStorage.getItem("tovra.theme")).toBe("light");
    expect(screen.getByText("#06B6D4")).toBeTruthy();
    expect(screen.getByText("brand")).toBeTruthy();
  });
});
