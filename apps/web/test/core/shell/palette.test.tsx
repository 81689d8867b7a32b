import { createMemoryHistory, MemoryRouter, Route } from "@solidjs/router";
import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createRoot } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SearchResults } from "../../../src/core/records";
import { CommandPalette } from "../../../src/core/shell/CommandPalette";
import {
  closePalette,
  createPaletteSearch,
  paletteOpen,
  paletteRows,
  type SearchFn,
} from "../../../src/core/shell/palette";

const results: SearchResults = {
  projects: [
    {
      id: "p1",
      workspace_id: "w1",
      key: "WEB",
      name: "Website",
      description: "",
      icon: null,
      color: null,
      created_at: "",
    },
  ],
  issues: [
    {
      id: "i1",
      key: "WEB-1",
      title: "Fix header",
      status: "in_progress",
      priority: "high",
      project_id: "p1",
    },
    {
      id: "i2",
      key: "WEB-2",
      title: "Odd one",
      status: "needs-triage",
      priority: "low",
      project_id: "p1",
    },
  ],
  todos: [{ id: "t1", content: "Write copy", done: true, project_id: "p1" }],
  messages: [
    {
      id: "m1",
      body: "See **the** [docs](https://x.example)",
      project_id: "p1",
      author: "Ada",
      created_at: "",
    },
  ],
};

describe("paletteRows", () => {
  it("lists projects, issues, work items and messages with their details and targets", () => {
    expect(paletteRows(results)).toEqual([
      { group: "Projects", label: "Website", detail: "WEB", target: "/app/p/p1" },
      {
        group: "Issues",
        label: "Fix header",
        detail: "WEB-1 · In progress",
        target: "/app/p/p1/i/i1",
      },
      {
        group: "Issues",
        label: "Odd one",
        detail: "WEB-2 · needs triage",
        target: "/app/p/p1/i/i2",
      },
      { group: "Work list", label: "Write copy", detail: "done", target: "/app/p/p1" },
      { group: "Messages", label: "See the docs", detail: "Ada", target: "/app/p/p1" },
    ]);
    expect(paletteRows({})).toEqual([]);
  });
});

describe("palette search", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function withSearch(
    search: SearchFn,
    run: (p: ReturnType<typeof createPaletteSearch>) => Promise<void>,
  ) {
    return createRoot(async (dispose) => {
      try {
        await run(createPaletteSearch(search));
      } finally {
        dispose();
      }
    });
  }

  it("asks nothing below two characters and once, 180 ms after the last keystroke", async () => {
    const search = vi.fn(async () => results);
    await withSearch(search, async (p) => {
      p.setQuery("w");
      expect(p.emptyText()).toBe("Type to search");
      await vi.advanceTimersByTimeAsync(1000);
      expect(search).not.toHaveBeenCalled();

      p.setQuery("we");
      await vi.advanceTimersByTimeAsync(100);
      p.setQuery("web ");
      expect(p.emptyText()).toBe("Searching…");
      await vi.advanceTimersByTimeAsync(179);
      expect(search).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1);
      expect(search).toHaveBeenCalledTimes(1);
      expect(search).toHaveBeenCalledWith("web");
      expect(p.rows()).toHaveLength(5);

      // Shortening below two characters clears the rows at once.
      p.setQuery(" w ");
      expect(p.rows()).toEqual([]);
      expect(p.emptyText()).toBe("Type to search");
    });
  });

  it("keeps only the answer to the latest request, and clears on failure", async () => {
    const answers: Record<string, (r: Partial<SearchResults>) => void> = {};
    const search = vi.fn(
      (q: string) => new Promise<Partial<SearchResults>>((r) => (answers[q] = r)),
    );
    await withSearch(search, async (p) => {
      p.setQuery("ab");
      await vi.advanceTimersByTimeAsync(180);
      p.setQuery("abc");
      await vi.advanceTimersByTimeAsync(180);
      answers.abc?.({ projects: [] });
      answers.ab?.(results);
      await vi.advanceTimersByTimeAsync(0);
      expect(p.rows()).toEqual([]);
      expect(p.emptyText()).toBe("No results");
    });
    const failing = vi.fn(async () => {
      throw new Error("down");
    });
    await withSearch(failing, async (p) => {
      p.setQuery("ab");
      await vi.advanceTimersByTimeAsync(180);
      expect(p.rows()).toEqual([]);
      expect(p.emptyText()).toBe("No results");
    });
  });

  it("moves the highlight within the rows and back to the first on a new answer", async () => {
    await withSearch(
      async () => results,
      async (p) => {
        p.setQuery("we");
        await vi.advanceTimersByTimeAsync(180);
        p.move(-1);
        expect(p.highlight()).toBe(0);
        for (let i = 0; i < 10; i++) p.move(1);
        expect(p.highlight()).toBe(4);
        expect(p.highlighted()?.group).toBe("Messages");
        p.setQuery("web");
        await vi.advanceTimersByTimeAsync(180);
        expect(p.highlight()).toBe(0);
      },
    );
  });
});

describe("command palette", () => {
  let history: ReturnType<typeof createMemoryHistory>;

  function mount(search: SearchFn = async () => results) {
    history = createMemoryHistory();
    history.set({ value: "/app" });
    render(() => (
      <MemoryRouter history={history} root={() => <CommandPalette search={search} />}>
        <Route path="*" component={() => null} />
      </MemoryRouter>
    ));
  }

  const ctrlK = () => fireEvent.keyDown(window, { key: "k", ctrlKey: true });

  afterEach(() => {
    cleanup();
    closePalette();
  });

  it("opens and closes with Ctrl+K or Cmd+K, focusing the field", async () => {
    mount();
    const event = new KeyboardEvent("keydown", { key: "k", ctrlKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    const field = await screen.findByPlaceholderText(
      "Search projects, issues, messages, work items…",
    );
    expect(document.activeElement).toBe(field);
    expect(screen.getByRole("dialog", { name: "Command palette" })).toBeTruthy();
    expect(screen.getByText("Type to search")).toBeTruthy();
    ctrlK();
    expect(paletteOpen()).toBe(false);
    fireEvent.keyDown(window, { key: "K", metaKey: true });
    expect(paletteOpen()).toBe(true);
  });

  it("closes on Escape in the field and on the backdrop, not on the dialog", async () => {
    mount();
    ctrlK();
    const dialog = await screen.findByRole("dialog");
    fireEvent.click(dialog);
    expect(paletteOpen()).toBe(true);
    fireEvent.click(dialog.parentElement as HTMLElement);
    expect(paletteOpen()).toBe(false);
    ctrlK();
    fireEvent.keyDown(await screen.findByRole("combobox", { name: "Search" }), { key: "Escape" });
    expect(paletteOpen()).toBe(false);
  });

  it("shows group headings and goes to the highlighted row on Enter", async () => {
    mount();
    ctrlK();
    const field = await screen.findByRole("combobox", { name: "Search" });
    fireEvent.input(field, { target: { value: "we" } });
    await screen.findByText("Fix header");
    for (const heading of ["Projects", "Issues", "Work list", "Messages"]) {
      expect(screen.getByRole("group", { name: heading })).toBeTruthy();
    }
    expect(document.querySelectorAll(".palette-group")).toHaveLength(4);
    fireEvent.keyDown(field, { key: "ArrowDown" });
    const selected = screen.getByRole("option", { selected: true });
    expect(selected.textContent).toContain("Fix header");
    // The field names the highlighted option for screen readers while focus stays in it.
    expect(field.getAttribute("aria-activedescendant")).toBe(selected.id);
    expect(field.getAttribute("aria-controls")).toBe(screen.getByRole("listbox").id);
    fireEvent.keyDown(field, { key: "Enter" });
    await vi.waitFor(() => expect(history.get()).toBe("/app/p/p1/i/i1"));
    expect(paletteOpen()).toBe(false);
    // Opened again, it starts empty.
    ctrlK();
    expect(
      ((await screen.findByRole("combobox", { name: "Search" })) as HTMLInputElement).value,
    ).toBe("");
  });

  it("highlights a row under the mouse and goes there on a click", async () => {
    mount();
    ctrlK();
    fireEvent.input(await screen.findByRole("combobox", { name: "Search" }), {
      target: { value: "copy" },
    });
    const row = (await screen.findByText("Write copy")).closest("[role=option]") as HTMLElement;
    fireEvent.mouseMove(row);
    expect(row.getAttribute("aria-selected")).toBe("true");
    fireEvent.click(row);
    await vi.waitFor(() => expect(history.get()).toBe("/app/p/p1"));
  });
});
