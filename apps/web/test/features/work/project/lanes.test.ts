import { describe, expect, it, vi } from "vitest";
import { DEFAULT_STATUSES } from "../../../../src/core/records";
import {
  addLane,
  canAddLane,
  canRemoveLane,
  idFromLabel,
  type Lane,
  lanesFrom,
  MAX_LANES,
  relabelLane,
  removeLane,
  statusesToSave,
} from "../../../../src/features/work/project/lanes";
import { saveWorkSettings } from "../../../../src/features/work/project/save-settings";

const defaults = () => lanesFrom(DEFAULT_STATUSES);
const lane = (id: string, label = id): Lane => ({ id, label, color: "#06b6d4", closed: false });
const many = (n: number) => Array.from({ length: n }, (_, i) => lane(`l${i}`));

describe("lane limits", () => {
  it.each([
    [1, true, false],
    [2, true, true],
    [23, true, true],
    [24, false, true],
  ])("%i lanes: add %s, remove %s", (count, add, remove) => {
    const lanes = many(count);
    expect(canAddLane(lanes)).toBe(add);
    expect(canRemoveLane(lanes)).toBe(remove);
  });

  it("never removes the last lane and never adds a 25th", () => {
    expect(removeLane([lane("only")], 0)).toEqual([lane("only")]);
    expect(addLane(many(MAX_LANES))).toHaveLength(MAX_LANES);
  });

  it("removes the lane at the index", () => {
    expect(removeLane([lane("a"), lane("b"), lane("c")], 1).map((l) => l.id)).toEqual(["a", "c"]);
  });
});

describe("new lanes", () => {
  it("appends lane_<new count>, labelled New lane, in the default colour, open", () => {
    expect(addLane(defaults()).at(-1)).toEqual({
      id: "lane_7",
      label: "New lane",
      color: "#06b6d4",
      closed: false,
    });
  });

  it("skips a number an earlier new lane still holds", () => {
    // lane_2 was added to one lane, then the first lane was removed: the count is 1 again.
    const after = addLane([lane("lane_2", "New lane")]);
    expect(after.map((l) => l.id)).toEqual(["lane_2", "lane_3"]);
  });
});

describe("lane ids from labels", () => {
  it.each([
    ["QA review", "qa_review"],
    ["  --Ready, to ship!! ", "ready_to_ship"],
    ["Stage 2", "stage_2"],
    ["Ünïcode", "n_code"],
    ["!!!", ""],
    ["", ""],
  ])("%j becomes %j", (label, id) => {
    expect(idFromLabel(label)).toBe(id);
  });

  it.each([
    ["a lane_ id follows its label", "lane_7", "QA review", "qa_review"],
    ["an id of other form stays", "todo", "Next up", "todo"],
    ["a label without letters or digits keeps the id", "lane_7", "???", "lane_7"],
    ["an id another lane has gets a number", "lane_7", "Done", "done_2"],
  ])("%s", (_, id, label, expected) => {
    const lanes = [...defaults(), lane(id, "New lane")];
    const after = relabelLane(lanes, lanes.length - 1, label);
    expect(after.at(-1)).toMatchObject({ id: expected, label });
    expect(after.slice(0, -1)).toEqual(lanes.slice(0, -1));
  });

  it("is fixed by the first rename: the derived id no longer starts with lane_", () => {
    const once = relabelLane([lane("a"), lane("lane_2", "New lane")], 1, "Triage");
    const twice = relabelLane(once, 1, "Sorting");
    expect(twice[1]).toMatchObject({ id: "triage", label: "Sorting" });
  });
});

describe("what saving sends for the lanes", () => {
  const changed = (patch: (lanes: Lane[]) => void) => {
    const lanes = defaults();
    patch(lanes);
    return lanes;
  };

  it("sends null for the six default lanes unchanged", () => {
    expect(statusesToSave(defaults())).toBeNull();
  });

  it.each([
    ["the colour of To do", (l: Lane[]) => Object.assign(l[1] as Lane, { color: "#ef4444" })],
    ["a label", (l: Lane[]) => Object.assign(l[0] as Lane, { label: "Icebox" })],
    ["a closed flag", (l: Lane[]) => Object.assign(l[3] as Lane, { closed: true })],
    ["the order", (l: Lane[]) => l.reverse()],
    ["a lane removed", (l: Lane[]) => l.pop()],
    ["a lane added", (l: Lane[]) => l.push(lane("lane_7", "New lane"))],
  ])("sends the full list after changing %s", (_, patch) => {
    const lanes = changed(patch);
    expect(statusesToSave(lanes)).toEqual(lanes);
  });

  it("sends every lane in order with its closed flag", () => {
    const lanes = changed((l) => Object.assign(l[1] as Lane, { color: "#ef4444" }));
    const sent = statusesToSave(lanes);
    expect(sent?.map((s) => s.id)).toEqual(DEFAULT_STATUSES.map((s) => s.id));
    expect(sent?.[1]).toEqual({ id: "todo", label: "To do", color: "#ef4444", closed: false });
    expect(sent?.[4]?.closed).toBe(true);
  });

  it("reads a status without a closed flag as open", () => {
    const statuses = DEFAULT_STATUSES.map(({ closed, ...rest }) =>
      closed ? { ...rest, closed } : rest,
    );
    expect(statusesToSave(lanesFrom(statuses))).toBeNull();
  });
});

describe("saving lanes, folder and policy", () => {
  function recordingApi(failAt?: string) {
    const calls: [string, ...unknown[]][] = [];
    const step =
      (name: string) =>
      async (...args: unknown[]) => {
        calls.push([name, ...args.slice(1)]);
        if (name === failAt) throw new Error(`${name} failed`);
        return {} as never;
      };
    return {
      calls,
      api: {
        setProjectStatuses: vi.fn(step("setProjectStatuses")),
        setProjectLocalPath: vi.fn(step("setProjectLocalPath")),
        setBriefPolicy: vi.fn(step("setBriefPolicy")),
      },
    };
  }

  it.each([
    {
      name: "untouched, with a stored policy: only the statuses",
      project: { local_path: null, brief_policy: "on_request" as const },
      form: { folder: "", policy: "on_request" as const },
      calls: [["setProjectStatuses", null]],
    },
    {
      name: "untouched, without a stored policy: the default policy is written",
      project: {},
      form: { folder: "   ", policy: "on_request" as const },
      calls: [
        ["setProjectStatuses", null],
        ["setBriefPolicy", "on_request"],
      ],
    },
    {
      name: "a folder typed with blanks is sent trimmed",
      project: { brief_policy: "never" as const },
      form: { folder: "  /srv/repo  ", policy: "never" as const },
      calls: [
        ["setProjectStatuses", null],
        ["setProjectLocalPath", "/srv/repo"],
      ],
    },
    {
      name: "an emptied folder is sent as null",
      project: { local_path: "/srv/repo", brief_policy: "pre_merge" as const },
      form: { folder: " ", policy: "never" as const },
      calls: [
        ["setProjectStatuses", null],
        ["setProjectLocalPath", null],
        ["setBriefPolicy", "never"],
      ],
    },
    {
      name: "the same folder is not sent again",
      project: { local_path: "/srv/repo", brief_policy: "on_request" as const },
      form: { folder: "/srv/repo ", policy: "on_request" as const },
      calls: [["setProjectStatuses", null]],
    },
  ])("$name", async ({ project, form, calls }) => {
    const { api, calls: made } = recordingApi();
    await saveWorkSettings(api, { id: "p1", ...project }, { lanes: defaults(), ...form });
    expect(made).toEqual(calls);
    for (const fn of Object.values(api)) {
      for (const call of fn.mock.calls) expect(call[0]).toBe("p1");
    }
  });

  it.each([
    ["setProjectStatuses", ["setProjectStatuses"]],
    ["setProjectLocalPath", ["setProjectStatuses", "setProjectLocalPath"]],
  ])("stops at a failing %s", async (failing, reached) => {
    const { api, calls } = recordingApi(failing);
    await expect(
      saveWorkSettings(api, { id: "p1" }, { lanes: defaults(), folder: "/x", policy: "never" }),
    ).rejects.toThrow(`${failing} failed`);
    expect(calls.map((c) => c[0])).toEqual(reached);
  });
});
