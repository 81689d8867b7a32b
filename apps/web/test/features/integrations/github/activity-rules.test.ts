import { describe, expect, it } from "vitest";
import type { GitHubMirror, Issue } from "../../../../src/core/records";
import {
  capitalised,
  changeCounts,
  checkMark,
  checkState,
  fileTone,
  labelName,
  mergeability,
  pullChip,
  rowTone,
  shortSha,
  splitPulls,
} from "../../../../src/features/integrations/github/activity/rules";

describe("the state chip of a pull request", () => {
  it.each([
    [{ merged: true, draft: false, state: "closed" }, "merged", "merged"],
    [{ merged: true, draft: true, state: "closed" }, "merged", "merged"],
    [{ merged: false, draft: true, state: "open" }, "draft", "muted"],
    [{ merged: false, draft: false, state: "open" }, "open", "ok"],
    [{ merged: false, draft: false, state: "closed" }, "closed", "danger"],
    [{ state: "merged" }, "merged", "merged"],
  ])("%o reads %s", (pull, text, tone) => {
    expect(pullChip(pull)).toEqual({ text, tone });
  });
});

describe("the mark of a check", () => {
  it.each([
    [{ status: "completed", conclusion: "success" }, "●", "ok", "success"],
    [{ status: "completed", conclusion: "neutral" }, "○", "muted", "neutral"],
    [{ status: "completed", conclusion: "skipped" }, "○", "muted", "skipped"],
    [{ status: "completed", conclusion: "failure" }, "●", "danger", "failure"],
    [{ status: "completed", conclusion: "timed_out" }, "●", "danger", "timed_out"],
    [{ status: "in_progress", conclusion: null }, "◐", "warn", "in_progress"],
    // A conclusion sent early does not make a running check finished.
    [{ status: "queued", conclusion: "success" }, "◐", "warn", "queued"],
  ])("%o shows %s", (check, mark, tone, said) => {
    expect(checkMark(check)).toEqual({ mark, tone });
    expect(checkState(check)).toBe(said);
  });
});

describe("counts and small words", () => {
  it.each([
    [1, 1, "1 file · 1 commit"],
    [2, 5, "2 files · 5 commits"],
    [0, 0, "0 files · 0 commits"],
    [1, 11, "1 file · 11 commits"],
  ])("%i files and %i commits read %s", (files, commits, text) => {
    expect(changeCounts(files, commits)).toBe(text);
  });

  it("names mergeability only when it is known", () => {
    expect(mergeability("clean")).toEqual({ text: "mergeable", tone: "ok" });
    expect(mergeability("conflicting")).toEqual({ text: "conflicts", tone: "danger" });
    expect(mergeability("unknown")).toBeUndefined();
    expect(mergeability(null)).toBeUndefined();
  });

  it("colours rows, files and states", () => {
    expect(["merged", "closed", "open", "draft"].map(rowTone)).toEqual([
      "merged",
      "muted",
      "ok",
      "ok",
    ]);
    expect(["added", "removed", "modified", "renamed"].map(fileTone)).toEqual([
      "ok",
      "danger",
      "muted",
      "muted",
    ]);
    expect(capitalised("merged")).toBe("Merged");
    expect(shortSha("0123456789abcdef")).toBe("0123456");
    expect(labelName("bug")).toBe("bug");
    expect(labelName({ name: "ui", color: "#fff" })).toBe("ui");
    expect(labelName(7)).toBe("");
  });
});

describe("the pull request lists", () => {
  const issue = (id: string, github?: Partial<GitHubMirror>) =>
    ({
      id,
      title: id,
      github: github && { kind: "pr", repo: "o/r", number: 1, url: "", state: "open", ...github },
    }) as Issue;

  it("keeps only pull request mirrors, merged ones among the closed, in list order", () => {
    const { open, closed } = splitPulls([
      issue("a", { state: "closed" }),
      issue("local"),
      issue("b", { state: "open" }),
      issue("mirrored issue", { kind: "issue", state: "open" }),
      issue("c", { state: "merged" }),
      issue("d", { state: "open" }),
    ]);
    expect(open.map((i) => i.id)).toEqual(["b", "d"]);
    expect(closed.map((i) => i.id)).toEqual(["a", "c"]);
  });
});
