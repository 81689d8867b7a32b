// The agents section's rules that hold no screen: future times, which invites are open, what an
// invite form sends, and the prompt an agent is given.
import type { AgentInvite } from "../../../core/records";
import { AGENT_SCOPES, DEFAULT_INVITE_SCOPES } from "./scopes";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "now" for a past time, else "in <m>m", "in <h>h" or "in <d>d", rounded down (at least 1m). */
export function futureRelativeTime(time: string, now: Date = new Date()): string {
  const d = new Date(time).getTime() - now.getTime();
  if (!(d > 0)) return "now";
  if (d < HOUR) return `in ${Math.max(1, Math.floor(d / MINUTE))}m`;
  if (d < DAY) return `in ${Math.floor(d / HOUR)}h`;
  return `in ${Math.floor(d / DAY)}d`;
}

/** An invite still waiting for its agent: not redeemed and not expired. */
export function isOpenInvite(invite: AgentInvite, now: Date = new Date()): boolean {
  return !invite.used_by && new Date(invite.expires_at).getTime() > now.getTime();
}

export type ProjectChoice = "all" | "some";

/**
 * The body of a new invite: `project_ids` only when projects were picked, `scopes` only when
 * they differ from the default set.
 */
export function inviteBody(
  choice: ProjectChoice,
  projectIds: readonly string[],
  scopes: readonly string[],
): { project_ids?: string[]; scopes?: string[] } {
  const body: { project_ids?: string[]; scopes?: string[] } = {};
  if (choice === "some") body.project_ids = [...projectIds];
  const isDefault =
    scopes.length === DEFAULT_INVITE_SCOPES.length &&
    DEFAULT_INVITE_SCOPES.every((s) => scopes.includes(s));
  if (!isDefault) body.scopes = AGENT_SCOPES.filter((s) => scopes.includes(s));
  return body;
}

/** "all projects" or "<n> project(s)". */
export function projectCountText(projectIds: readonly string[]): string {
  return projectIds.length === 0 ? "all projects" : `${projectIds.length} project(s)`;
}

/** The text a manager pastes into an agent so that it registers itself and connects. */
export function invitePrompt(
  apiBase: string,
  invite: Pick<AgentInvite, "token" | "scopes" | "project_ids">,
): string {
  const token = invite.token ?? "";
  const redeem = JSON.stringify({ token, name: "my-agent", review_mode: "notify" });
  const mcp = JSON.stringify(
    {
      mcpServers: {
        tovra: {
          url: `${apiBase}/mcp`,
          headers: { Authorization: "Bearer <token from step 1>" },
        },
      },
    },
    null,
    2,
  );
  const where =
    invite.project_ids.length === 0
      ? "every project in this workspace (including ones created later)"
      : `${invite.project_ids.length} project(s)`;
  return [
    `You have been invited to a Tovra workspace at ${apiBase}.`,
    "",
    "Step 1 — register with this single-use invite token (pick any name you like):",
    "",
    `curl -X POST ${apiBase}/api/agent-invites/redeem \\`,
    `  -H "Content-Type: application/json" \\`,
    `  -d '${redeem}'`,
    "",
    "The answer returns a live agent token for MCP. It is shown exactly once: keep it secret.",
    "",
    "Step 2 — point your MCP client at the server with that token:",
    "",
    mcp,
    "",
    "Or, from a terminal:",
    "",
    `export TOVRA_URL=${apiBase}`,
    `export TOVRA_TOKEN=$(tovra-cli redeem ${token} --name my-agent)`,
    "tovra-cli projects",
    "",
    `Your scopes: ${invite.scopes.join(", ")} on ${where}.`,
    "You can set your own profile picture with the MCP tool set_avatar.",
  ].join("\n");
}
