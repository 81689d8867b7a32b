import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SearchResults } from "../../../../src/core/records";
import { ProjectSearch } from "../../../../src/features/messaging/search/ProjectSearch";

const mocks = vi.hoisted(() => ({ api: { search: vi.fn() } }));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));

const HERE = "p-here";
const ELSEWHERE = "p-else";

const issue = (n: number, project = HERE) => ({
  id: `i-${project}-${n}`,
  key: `WEB-${n}`,
  title: `Issue ${n}`,
  status: "todo",
  priority: "none",
  project_id: project,
});
const message = (n: number, project = HERE, body = `Message ${n}`) => ({
  id: `m-${project}-${n}`,
  body,
  project_id: project,
  author: "Ada",
  created_at: "",
});
const todo = (n: number, done: boolean, project = HERE) => ({
  id: `t-${project}-${n}`,
  content: `Todo ${n}`,
  done,
  project_id: project,
});
const answer = (parts: Partial<SearchResults>): SearchResults => ({
  issues: [],
  messages: [],
  projects: [],
  todos: [],
  ...parts,
});

const field = () => screen.getByRole("textbox", { name: "Search this project" });
const type = (text: string) => fireEvent.input(field(), { target: { value: text } });
/** Lets the debounce fire and the answer settle. */
async function settle(ms = 250) {
  await vi.advanceTimersByTimeAsync(ms);
}

beforeEach(() => {
  vi.useFakeTimers();
  mocks.api.search.mockReset();
  mocks.api.search.mockResolvedValue(answer({}));
  render(() => <ProjectSearch projectId={HERE} />);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("project search timing", () => {
  it("sends nothing for one character and one trimmed search 250 ms after the last change", async () => {
    type("a");
    await settle(1000);
    expect(mocks.api.search).not.toHaveBeenCalled();

    type("ab");
    await settle(200);
    type(" abc ");
    await settle(249);
    expect(mocks.api.search).not.toHaveBeenCalled();
    await settle(1);
    expect(mocks.api.search.mock.calls).toEqual([["abc"]]);
  });

  it("drops an answer that arrives after the text changed", async () => {
    let resolve!: (value: SearchResults) => void;
    mocks.api.search.mockReturnValueOnce(new Promise((r) => (resolve = r)));
    type("abc");
    await settle();
    type("a");
    resolve(answer({ issues: [issue(1)] }));
    await settle(0);
    expect(screen.queryByText("Results")).toBeNull();
    expect(screen.queryByText("Issue 1")).toBeNull();
  });

  it("sends nothing once the field is gone", async () => {
    type("abc");
    cleanup();
    await settle();
    expect(mocks.api.search).not.toHaveBeenCalled();
  });

  it("clears the results when the search fails", async () => {
    mocks.api.search.mockResolvedValueOnce(answer({ issues: [issue(1)] }));
    type("issue");
    await settle();
    expect(screen.getByText("Results")).toBeTruthy();
    mocks.api.search.mockRejectedValueOnce(new Error("down"));
    type("issues");
    await settle();
    expect(screen.queryByText("Results")).toBeNull();
  });
});

describe("project search results", () => {
  it("keeps only this project's hits, at most 5 issues, 5 messages and 3 work items in answer order", async () => {
    mocks.api.search.mockResolvedValue(
      answer({
        issues: [issue(99, ELSEWHERE), ...[1, 2, 3, 4, 5, 6, 7].map((n) => issue(n))],
        messages: [message(99, ELSEWHERE), ...[1, 2, 3, 4, 5, 6].map((n) => message(n))],
        todos: [
          todo(1, true),
          todo(2, false),
          todo(99, false, ELSEWHERE),
          todo(3, false),
          todo(4, true),
        ],
      }),
    );
    type("work");
    await settle();
    expect(screen.getByRole("heading", { name: "Results" })).toBeTruthy();
    const links = screen.getAllByRole("link");
    expect(links.map((a) => a.textContent)).toEqual(
      [1, 2, 3, 4, 5].map((n) => `WEB-${n} Issue ${n}`),
    );
    expect(links[0]?.getAttribute("href")).toBe(`/app/p/${HERE}/i/i-${HERE}-1`);
    const items = screen.getAllByRole("listitem").map((li) => li.textContent);
    expect(items.filter((t) => t?.startsWith("Ada: "))).toEqual(
      [1, 2, 3, 4, 5].map((n) => `Ada: Message ${n}`),
    );
    expect(items.filter((t) => /^[☑☐]/.test(t ?? ""))).toEqual([
      "☑ Todo 1",
      "☐ Todo 2",
      "☐ Todo 3",
    ]);
  });

  it("says so when every hit lies in other projects", async () => {
    mocks.api.search.mockResolvedValue(
      answer({
        issues: [issue(1, ELSEWHERE)],
        messages: [message(1, ELSEWHERE)],
        projects: [{ id: HERE } as SearchResults["projects"][number]],
      }),
    );
    type("  header ");
    await settle();
    expect(screen.getByRole("heading", { name: "No results for “header”" })).toBeTruthy();
  });

  it("cuts a message after 90 characters", async () => {
    const body = `${"x".repeat(90)}TAIL`;
    mocks.api.search.mockResolvedValue(answer({ messages: [message(1, HERE, body)] }));
    type("xx");
    await settle();
    expect(screen.getByText(`Ada: ${"x".repeat(90)}`)).toBeTruthy();
  });

  it("Escape and the clear button empty the field and hide the results", async () => {
    mocks.api.search.mockResolvedValue(answer({ issues: [issue(1)] }));
    for (const how of ["escape", "button"] as const) {
      type("issue");
      await settle();
      expect(screen.getByText("Results")).toBeTruthy();
      field().focus();
      if (how === "escape") fireEvent.keyDown(field(), { key: "Escape" });
      else fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
      expect((field() as HTMLInputElement).value).toBe("");
      expect(screen.queryByText("Results")).toBeNull();
      expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
      if (how === "escape") expect(document.activeElement).not.toBe(field());
    }
  });
});
