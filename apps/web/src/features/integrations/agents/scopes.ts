// What an agent may be allowed to do. Free of DOM use: the stand-in server imports it too.

/** Every scope, in display order. */
export const AGENT_SCOPES = [
  "project:read",
  "message:read",
  "message:write",
  "attachment:read",
  "issue:read",
  "issue:write",
  "review:read",
  "review:write",
  "file:read",
  "brief:read",
  "brief:write",
] as const;

export type AgentScope = (typeof AGENT_SCOPES)[number];

/** What an invite grants unless other scopes are chosen: all but files and briefs. */
export const DEFAULT_INVITE_SCOPES: readonly AgentScope[] = AGENT_SCOPES.slice(0, 8);

/** What a new project grant starts with. */
export const DEFAULT_GRANT_SCOPES: readonly AgentScope[] = ["project:read", "message:read"];

export function isAgentScope(value: string): value is AgentScope {
  return (AGENT_SCOPES as readonly string[]).includes(value);
}
