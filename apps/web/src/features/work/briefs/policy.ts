// How the briefs window words a project's brief policy and a brief's status.
import type { BriefPolicy } from "../../../core/records";

const POLICY_TEXTS: Record<BriefPolicy, string> = {
  never: "Never — agents must not create briefs",
  on_request: "On request — only when asked",
  pre_merge: "Pre-merge — expected before approvals",
};

/** An unset (or unknown) policy counts as `on_request`. */
export function effectivePolicy(policy: string | null | undefined): BriefPolicy {
  return policy && policy in POLICY_TEXTS ? (policy as BriefPolicy) : "on_request";
}

export function briefPolicyText(policy: string | null | undefined): string {
  return POLICY_TEXTS[effectivePolicy(policy)];
}

/** The line under the briefs window's heading. */
export function briefsIntro(policy: string | null | undefined): string {
  return `Visual explanations agents attach to work. ${briefPolicyText(policy)}.`;
}

/** The status pill's tone: resolved green, archived grey, anything else the accent. */
export function statusTone(status: string): "done" | "muted" | "accent" {
  if (status === "resolved") return "done";
  if (status === "archived") return "muted";
  return "accent";
}
