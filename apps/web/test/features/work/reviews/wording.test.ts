import { describe, expect, it } from "vitest";
import {
  actionBadge,
  fileLetter,
  fileShares,
  filesFooter,
  responderVerb,
  statusBadge,
} from "../../../../src/features/work/reviews/wording";

describe("review card wording", () => {
  it("splits a file's bar by its share of the changes, without dividing by zero", () => {
    const cases = [
      [
        { additions: 10, deletions: 0 },
        { added: 1, removed: 0 },
      ],
      [
        { additions: 0, deletions: 0 },
        { added: 0, removed: 0 },
      ],
      [{}, { added: 0, removed: 0 }],
      [
        { additions: 3, deletions: 1 },
        { added: 0.75, removed: 0.25 },
      ],
      [{ deletions: 4 }, { added: 0, removed: 1 }],
    ] as const;
    for (const [file, shares] of cases) expect([file, fileShares(file)]).toEqual([file, shares]);
  });

  it("sums the files in the footer, with file singular only for exactly one", () => {
    expect(filesFooter([{ path: "a", additions: 10 }])).toBe("+10 -0 across 1 file");
    expect(
      filesFooter([
        { path: "a", additions: 2, deletions: 5 },
        { path: "b", deletions: 1 },
      ]),
    ).toBe("+2 -6 across 2 files");
    expect(filesFooter([])).toBe("+0 -0 across 0 files");
  });

  it("names statuses, kinds and file letters, falling back for absent and unknown values", () => {
    expect(
      [undefined, "pending", "approved", "changes_requested", "superseded", "weird"].map(
        (s) => statusBadge(s).text,
      ),
    ).toEqual([
      "Awaiting review",
      "Awaiting review",
      "Approved",
      "Changes requested",
      "Superseded",
      "Pending",
    ]);
    expect(["secret", "env", "other", undefined, "rocket"].map(actionBadge)).toEqual([
      "SECRET",
      "ENV",
      "STEP",
      "STEP",
      "STEP",
    ]);
    expect(["added", "deleted", "renamed", undefined, "copied"].map(fileLetter)).toEqual([
      "A",
      "D",
      "R",
      "M",
      "M",
    ]);
  });

  it("reads every verdict but an approval as requested changes", () => {
    expect(responderVerb("approved")).toBe(" approved");
    expect(responderVerb("superseded")).toBe(" requested changes");
    expect(responderVerb("changes_requested")).toBe(" requested changes");
  });
});
