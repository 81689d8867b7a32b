// What the repository activity views decide, apart from drawing: state chips and marks, the
// wording of counts, and how the mirrored pull requests fall into their two lists.
import type { Issue } from "../../../../core/records";

/** The colour family a mark or chip is drawn in. */
export type Tone = "ok" | "danger" | "merged" | "warn" | "muted";

/** A commit's short id: the first seven characters of its sha. */
export function shortSha(sha: string | null | undefined): string {
  return (sha ?? "").slice(0, 7);
}

/** "Open" for "open": the state as a row shows it. */
export function capitalised(state: string): string {
  return state.charAt(0).toUpperCase() + state.slice(1);
}

/** The round mark of a list row: violet for merged, muted for closed, green otherwise. */
export function rowTone(state: string): Tone {
  if (state === "merged") return "merged";
  if (state === "closed") return "muted";
  return "ok";
}

/** The mirrored pull requests of a project, split by their mirror's state, in list order. */
export function splitPulls(issues: readonly Issue[]): { open: Issue[]; closed: Issue[] } {
  const pulls = issues.filter((issue) => issue.github?.kind === "pr");
  return {
    open: pulls.filter((issue) => issue.github?.state === "open"),
    closed: pulls.filter((issue) => issue.github?.state !== "open"),
  };
}

export interface PullHead {
  merged?: boolean;
  draft?: boolean;
  state?: string;
}

/** The detail's state chip: merged before draft before the state itself. */
export function pullChip(pull: PullHead): { text: string; tone: Tone } {
  const text = pull.merged ? "merged" : pull.draft ? "draft" : (pull.state ?? "");
  const tones: Record<string, Tone> = {
    open: "ok",
    closed: "danger",
    merged: "merged",
    draft: "muted",
  };
  return { text, tone: tones[text] ?? "muted" };
}

/** "1 file", "2 files": a count with its noun, plural unless the count is exactly one. */
export function counted(count: number, noun: string): string {
  return `${count} ${count === 1 ? noun : `${noun}s`}`;
}

/** The detail's count of changed files and commits, as "2 files · 5 commits". */
export function changeCounts(files: number, commits: number): string {
  return `${counted(files, "file")} · ${counted(commits, "commit")}`;
}

/** The merge line's word for the mergeable state, or nothing while it is not known. */
export function mergeability(mergeable: unknown): { text: string; tone: Tone } | undefined {
  if (mergeable === "clean") return { text: "mergeable", tone: "ok" };
  if (mergeable === "conflicting") return { text: "conflicts", tone: "danger" };
  return undefined;
}

export interface CheckRun {
  status?: string;
  conclusion?: string | null;
}

/** A check's mark: finished ones by their conclusion, anything still running amber. */
export function checkMark(check: CheckRun): { mark: string; tone: Tone } {
  if (check.status !== "completed") return { mark: "◐", tone: "warn" };
  if (check.conclusion === "success") return { mark: "●", tone: "ok" };
  if (check.conclusion === "neutral" || check.conclusion === "skipped") {
    return { mark: "○", tone: "muted" };
  }
  return { mark: "●", tone: "danger" };
}

/** What a check line says of its state: the conclusion once completed, else the status. */
export function checkState(check: CheckRun): string {
  return (check.status === "completed" ? check.conclusion : check.status) ?? "";
}

/** A changed file's status colour: added green, removed red, anything else muted. */
export function fileTone(status: string): Tone {
  if (status === "added") return "ok";
  if (status === "removed") return "danger";
  return "muted";
}

/** A label's name, whether the server sends names or label records. */
export function labelName(label: unknown): string {
  if (typeof label === "string") return label;
  if (label && typeof label === "object" && "name" in label) {
    const name = (label as { name: unknown }).name;
    return typeof name === "string" ? name : "";
  }
  return "";
}
