import { describe, expect, it } from "vitest";
import { DEFAULT_STATUSES, projectStatuses, resolveStatus } from "../../src/core/records";

describe("status resolution", () => {
  it("finds a status of the set by id", () => {
    expect(resolveStatus("review")).toEqual({
      id: "review",
      label: "In review",
      color: "#7c3aed",
      closed: false,
    });
    const own = [{ id: "qa", label: "QA", color: "#123456", closed: true }];
    expect(resolveStatus("qa", own)).toBe(own[0]);
  });

  it.each([
    ["waiting_for-vendor", "waiting for vendor"],
    ["blocked", "blocked"],
    ["done", "done"], // a known default id is still unknown to a project's own set
  ])("turns the unknown id %s into a grey open status labelled %s", (id, label) => {
    const own = [{ id: "open", label: "Open", color: "#000000" }];
    expect(resolveStatus(id, own)).toEqual({ id, label, color: "#78716c", closed: false });
  });

  it("uses the default set for a project with no, null or empty statuses", () => {
    for (const statuses of [undefined, null, []]) {
      expect(projectStatuses({ statuses })).toBe(DEFAULT_STATUSES);
      expect(resolveStatus("done", statuses).closed).toBe(true);
    }
    expect(DEFAULT_STATUSES.map((s) => s.id)).toEqual([
      "backlog",
      "todo",
      "in_progress",
      "review",
      "done",
      "cancelled",
    ]);
  });
});
