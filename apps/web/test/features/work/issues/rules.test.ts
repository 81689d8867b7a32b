import { createRoot } from "solid-js";
import { describe, expect, it, vi } from "vitest";
import {
  DEFAULT_STATUSES,
  type Issue,
  type IssueActivity,
  type StatusDefinition,
} from "../../../../src/core/records";
import { activityActor, activityText } from "../../../../src/features/work/issues/activity";
import { titleToSave } from "../../../../src/features/work/issues/IssueTitle";
import {
  filterIssues,
  keyIgnored,
  movedSelection,
  savedViewChanges,
} from "../../../../src/features/work/issues/list-rules";
import { createIssueBody } from "../../../../src/features/work/issues/NewIssueDialog";
import { createIssueUpdater } from "../../../../src/features/work/issues/update";

describe("activity wording", () => {
  it.each<[string, IssueActivity["payload"], string]>([
    ["created", {}, "created the issue"],
    ["status_changed", { from: "todo", to: "in_progress" }, "changed status To do → In progress"],
    ["status_changed", { from: "todo", to: "needs_qa" }, "changed status To do → needs qa"],
    ["status_changed", { to: "done" }, "changed status"],
    [
      "field_changed",
      { field: "priority", from: "low", to: "high" },
      "changed priority from low to high",
    ],
    ["field_changed", { field: "assignee", to: "Ada" }, "changed assignee from none to Ada"],
    ["field_changed", { field: "assignee", from: "Ada" }, "changed assignee from Ada to none"],
    ["field_changed", { field: "labels" }, "changed labels"],
    ["field_changed", { from: "a", to: "b" }, "updated fields"],
    ["commented", {}, "commented"],
    ["from_message", {}, "converted from a message"],
    ["pushed_to_github", {}, "pushed to github"],
  ])("%s %j reads %j", (kind, payload, text) => {
    expect(activityText({ kind, payload })).toBe(text);
  });

  it("names the actor, or Someone", () => {
    expect(activityActor({ actor: { name: "Ada" } })).toBe("Ada");
    expect(activityActor({})).toBe("Someone");
  });
});

function issue(id: string, status: string, extra: Partial<Issue> = {}): Issue {
  return {
    id,
    project_id: "p1",
    number: 1,
    key: `WEB-${id}`,
    title: `Issue ${id}`,
    description: "",
    status,
    priority: "none",
    assignee: null,
    labels: [],
    created_at: "",
    updated_at: "",
    ...extra,
  };
}

describe("the issue list's filter", () => {
  const ada = { kind: "user" as const, id: "u1", name: "Ada", avatar_url: null };
  const issues = [
    issue("1", "todo", { assignee: ada, title: "Fix Login" }),
    issue("2", "done"),
    issue("3", "shipped"),
    issue("4", "triage_later"),
    issue("5", "todo", {
      github: { kind: "pr", repo: "o/r", number: 5, state: "open", url: "" },
    }),
    issue("6", "cancelled", {
      github: { kind: "issue", repo: "o/r", number: 6, state: "closed", url: "" },
    }),
  ];
  const own: StatusDefinition[] = [
    { id: "todo", label: "To do", color: "#000000" },
    { id: "shipped", label: "Shipped", color: "#000000", closed: true },
  ];
  const ids = (list: Issue[]) => list.map((i) => i.id);

  it.each([
    ["all", DEFAULT_STATUSES, "u1", ["1", "2", "3", "4", "6"]],
    // Unknown statuses count as open.
    ["open", DEFAULT_STATUSES, "u1", ["1", "3", "4"]],
    ["done", DEFAULT_STATUSES, "u1", ["2", "6"]],
    // A project's own set decides what is closed: "done" is unknown there, so open.
    ["open", own, "u1", ["1", "2", "4", "6"]],
    ["done", own, "u1", ["3"]],
    ["mine", DEFAULT_STATUSES, "u1", ["1"]],
    ["mine", DEFAULT_STATUSES, "u9", []],
    ["mine", DEFAULT_STATUSES, undefined, []],
  ] as const)("chip %s with %#", (chip, statuses, user, expected) => {
    expect(ids(filterIssues(issues, chip, "", statuses, user))).toEqual(expected);
  });

  it("narrows by the trimmed title filter in any case", () => {
    expect(ids(filterIssues(issues, "all", "  LOGIN ", DEFAULT_STATUSES, "u1"))).toEqual(["1"]);
    expect(ids(filterIssues(issues, "done", "login", DEFAULT_STATUSES, "u1"))).toEqual([]);
  });
});

describe("saved views", () => {
  it.each([
    [
      { chip: "done", q: "login" },
      { chip: "done", q: "login" },
    ],
    [{ chip: "closed", q: "login" }, { q: "login" }],
    [{ chip: "open", q: 7 }, { chip: "open" }],
    [{}, {}],
  ])("%j applies %j", (filters, changes) => {
    expect(savedViewChanges({ filters } as never)).toEqual(changes);
  });
});

describe("the issue list's keys", () => {
  function key(init: KeyboardEventInit, target: Element = document.body) {
    const event = new KeyboardEvent("keydown", {
      key: "c",
      bubbles: true,
      cancelable: true,
      ...init,
    });
    Object.defineProperty(event, "target", { value: target });
    return event;
  }
  const element = (html: string) => {
    const host = document.createElement("div");
    host.innerHTML = html;
    document.body.append(host);
    return host.querySelector("[data-t]") as Element;
  };

  it.each([
    ["a plain key on the page", key({}), false, false],
    ["with Ctrl", key({ ctrlKey: true }), false, true],
    ["with Meta", key({ metaKey: true }), false, true],
    ["with Alt", key({ altKey: true }), false, true],
    ["while the dialog is open", key({}), true, true],
    ["in the title filter", key({}, element("<input data-t>")), false, true],
    ["in a text area", key({}, element("<textarea data-t></textarea>")), false, true],
    ["in a select", key({}, element("<select data-t></select>")), false, true],
    ["on a button", key({}, element("<button data-t></button>")), false, true],
    ["on a link", key({}, element("<a data-t href='#'>x</a>")), false, true],
    [
      "inside an editable element",
      key({}, element("<div contenteditable><b data-t>x</b></div>")),
      false,
      true,
    ],
    ["on a row", key({}, element("<li data-t>x</li>")), false, false],
  ])("%s: ignored is %s", (_, event, dialogOpen, ignored) => {
    expect(keyIgnored(event, dialogOpen)).toBe(ignored);
  });

  it("ignores a key another handler took", () => {
    const event = key({});
    event.preventDefault();
    expect(keyIgnored(event, false)).toBe(true);
  });

  it.each([
    [0, "j", 3, 1],
    [2, "j", 3, 2],
    [2, "ArrowDown", 3, 2],
    [1, "k", 3, 0],
    [0, "ArrowUp", 3, 0],
    [0, "j", 0, 0],
    [1, "x", 3, undefined],
  ])("from %i, %s over %i rows goes to %s", (from, k, count, to) => {
    expect(movedSelection(from, k, count)).toBe(to);
  });
});

describe("the title and the new issue's body", () => {
  it.each([
    ["  New title ", "Old", "New title"],
    ["Old", "Old", undefined],
    [" Old  ", "Old", undefined],
    ["   ", "Old", undefined],
  ])("%j over %j saves %j", (typed, old, saved) => {
    expect(titleToSave(typed, old)).toBe(saved);
  });

  it("sends optional members only when they say something", () => {
    const base = { title: " T ", description: "  ", status: "backlog", priority: "none" };
    expect(createIssueBody({ ...base, assignee: null, labels: [] })).toEqual({
      title: "T",
      status: "backlog",
      priority: "none",
    });
    expect(
      createIssueBody({ ...base, description: " d ", assignee: "u1", labels: ["l1"] }),
    ).toEqual({
      title: "T",
      description: "d",
      status: "backlog",
      priority: "none",
      assignee_id: "u1",
      label_ids: ["l1"],
    });
  });
});

describe("the update routine", () => {
  it("drops a change while one runs, and reloads after each that went through", async () => {
    let finish = () => {};
    const send = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const reload = vi.fn(async () => {});
    await createRoot(async (dispose) => {
      const updater = createIssueUpdater(send, reload);
      const first = updater.change({ label_ids: ["l1"] });
      expect(updater.busy()).toBe(true);
      expect(await updater.change({ label_ids: ["l1", "l2"] })).toBe(false);
      finish();
      expect(await first).toBe(true);
      expect(send).toHaveBeenCalledExactlyOnceWith({ label_ids: ["l1"] });
      expect(reload).toHaveBeenCalledTimes(1);
      expect(updater.busy()).toBe(false);
      dispose();
    });
  });

  it("keeps a failure's text until the next change, and does not reload", async () => {
    const send = vi
      .fn()
      .mockRejectedValueOnce(new Error(""))
      .mockRejectedValueOnce(new Error("status must not be empty"))
      .mockResolvedValueOnce({});
    const reload = vi.fn(async () => {});
    await createRoot(async (dispose) => {
      const updater = createIssueUpdater(send, reload);
      await updater.change({ status: "done" });
      expect(updater.error()).toBe("Could not update issue");
      await updater.change({ status: "" });
      expect(updater.error()).toBe("status must not be empty");
      expect(reload).not.toHaveBeenCalled();
      await updater.change({ status: "todo" });
      expect(updater.error()).toBe("");
      expect(reload).toHaveBeenCalledTimes(1);
      dispose();
    });
  });
});
