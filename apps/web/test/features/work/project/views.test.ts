import { describe, expect, it } from "vitest";
import {
  openView,
  toggledView,
  type ViewQuery,
  viewQuery,
  wantsBoard,
} from "../../../../src/features/work/project/views";

describe("the open view in the address", () => {
  it.each<[ViewQuery, string | undefined]>([
    [{}, undefined],
    [{ view: "issues" }, "issues"],
    [{ tab: "reviews" }, "reviews"],
    [{ view: "settings", tab: "reviews" }, "settings"],
    [{ view: "", tab: "commits" }, "commits"],
    [{ view: ["pulls", "issues"] }, "pulls"],
    [{ view: "development" }, "development"],
    [{ view: "nonsense" }, undefined],
    [{ view: "board" }, undefined],
  ])("%j opens %s", (query, view) => {
    expect(openView(query)).toBe(view);
  });

  it.each<[ViewQuery, boolean]>([
    [{ view: "board" }, true],
    [{ tab: "board" }, true],
    [{ view: "issues", tab: "board" }, true],
    [{ view: "issues" }, false],
    [{}, false],
  ])("%j goes to the board: %s", (query, board) => {
    expect(wantsBoard(query)).toBe(board);
  });

  it("writes view and drops tab when a view opens; drops both when it closes", () => {
    expect(viewQuery("reviews")).toEqual({ view: "reviews", tab: undefined });
    expect(viewQuery(undefined)).toEqual({ view: undefined, tab: undefined });
  });

  it.each([
    [undefined, "issues", "issues"],
    ["issues", "issues", undefined],
    ["issues", "settings", "settings"],
  ] as const)("from %s, pressing %s gives %s", (current, pressed, next) => {
    expect(toggledView(current, pressed)).toBe(next);
  });
});
