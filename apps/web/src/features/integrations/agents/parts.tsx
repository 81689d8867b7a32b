// Pieces the agents section and the agent page both show.
import { For } from "solid-js";
import { relativeTime } from "../../../core/display";
import type { AgentToken } from "../../../core/records";

export function tokenUsage(token: AgentToken): string {
  const used = token.last_used_at ? `used ${relativeTime(token.last_used_at)}` : "unused";
  const expires = token.expires_at
    ? `expires ${new Date(token.expires_at).toLocaleDateString()}`
    : "never expires";
  return `${used} · ${expires}`;
}

export function ScopeChips(props: { scopes: readonly string[] }) {
  return (
    <span class="scope-chips">
      <For each={props.scopes}>{(scope) => <span class="scope-chip mono">{scope}</span>}</For>
    </span>
  );
}
