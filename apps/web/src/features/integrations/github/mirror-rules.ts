// How mirrored records and imports read: the badge's colour and tooltip, and an import's result.
import type { GitHubMirror } from "../../../core/records";

/** The badge's colour: green while open, violet once merged, muted otherwise. */
export type MirrorTone = "open" | "merged" | "muted";

export function mirrorTone(state: string): MirrorTone {
  if (state === "open") return "open";
  return state === "merged" ? "merged" : "muted";
}

/** The badge's tooltip: what it mirrors on the first line, the hint on the second. */
export function mirrorTooltip(mirror: Pick<GitHubMirror, "kind" | "repo" | "number">): string {
  const where = `${mirror.repo}#${mirror.number}`;
  return mirror.kind === "pr"
    ? `${where} — pull request\nMirrored pull request — click to open it on GitHub.`
    : `${where} — GitHub issue\nMirrored GitHub issue — click to open it on GitHub.`;
}

interface Counts {
  created?: number;
  updated?: number;
}

/** One entry of an import's `results`. */
export interface ImportResult {
  error?: string;
  issues?: Counts;
  prs?: Counts;
  truncated?: boolean;
}

/** The server takes at most this many of each kind per import. */
export const IMPORT_CAP = 500;

/** The line under a repository after an import; undefined when the answer has no entry. */
export function importResultText(results: readonly ImportResult[] | undefined): string | undefined {
  const first = results?.[0];
  if (!first) return undefined;
  if (first.error) return `Import failed — ${first.error}`;
  const counts = (c: Counts | undefined) => `+${c?.created ?? 0} new, ${c?.updated ?? 0} refreshed`;
  const capped = first.truncated ? ` · capped at ${IMPORT_CAP} per kind` : "";
  return `Issues: ${counts(first.issues)} · PRs: ${counts(first.prs)}${capped}`;
}
