// The fixed wording and arithmetic of review cards: status and kind badges, file letters, the
// added/removed bar and the files footer.
import type { Review, ReviewAction, ReviewFile } from "../../../core/records";

export type StatusTone = "warn" | "ok" | "danger" | "muted";

const STATUS_BADGES: Record<string, { text: string; tone: StatusTone }> = {
  pending: { text: "Awaiting review", tone: "warn" },
  approved: { text: "Approved", tone: "ok" },
  changes_requested: { text: "Changes requested", tone: "danger" },
  superseded: { text: "Superseded", tone: "muted" },
};

/** The status badge; an absent status reads as pending, an unknown one shows "Pending". */
export function statusBadge(status: string | undefined): { text: string; tone: StatusTone } {
  return STATUS_BADGES[status ?? "pending"] ?? { text: "Pending", tone: "warn" };
}

/** The filter chips in order: the status each sends (none for "All") and its label. */
export const FILTER_CHIPS: readonly { status: string; label: string }[] = [
  { status: "", label: "All" },
  { status: "pending", label: "Awaiting" },
  { status: "approved", label: "Approved" },
  { status: "changes_requested", label: "Changes requested" },
  { status: "superseded", label: "Superseded" },
];

const ACTION_BADGES: Record<string, string> = {
  env: "ENV",
  secret: "SECRET",
  ci: "CI",
  deploy: "DEPLOY",
  migration: "MIGRATION",
  config: "CONFIG",
};

/** The badge of an action kind; absent, `other` and unknown kinds show "STEP". */
export function actionBadge(kind: ReviewAction["kind"] | string | undefined): string {
  return (kind && ACTION_BADGES[kind]) || "STEP";
}

const FILE_LETTERS: Record<string, string> = {
  added: "A",
  modified: "M",
  deleted: "D",
  renamed: "R",
};

/** The letter of a file status; absent and unknown read as modified. */
export function fileLetter(status: ReviewFile["status"] | string | undefined): string {
  return (status && FILE_LETTERS[status]) || "M";
}

const count = (n: number | undefined) => (typeof n === "number" && Number.isFinite(n) ? n : 0);

/** The added and removed shares of a file's bar (0..1); a file without changes has neither. */
export function fileShares(file: Pick<ReviewFile, "additions" | "deletions">): {
  added: number;
  removed: number;
} {
  const additions = count(file.additions);
  const deletions = count(file.deletions);
  const total = additions + deletions || 1;
  return { added: additions / total, removed: deletions / total };
}

/** "+<additions> -<deletions> across <n> file(s)" under the file list. */
export function filesFooter(files: readonly ReviewFile[]): string {
  let additions = 0;
  let deletions = 0;
  for (const file of files) {
    additions += count(file.additions);
    deletions += count(file.deletions);
  }
  const noun = files.length === 1 ? "file" : "files";
  return `+${additions} -${deletions} across ${files.length} ${noun}`;
}

/** The verb after the responder's name: only an approval reads as approved. */
export function responderVerb(status: Review["status"]): string {
  return status === "approved" ? " approved" : " requested changes";
}

/** The empty text of the panel for the chosen chip. */
export function emptyText(status: string): { title: string; note?: string } {
  if (status !== "") return { title: "Nothing in this state" };
  return {
    title: "No reviews yet",
    note: "When an agent finishes work it submits a structured report here - what changed, which files, what it decided on its own, and what you need to do (new env vars, deploy steps) before it breaks CI.",
  };
}
