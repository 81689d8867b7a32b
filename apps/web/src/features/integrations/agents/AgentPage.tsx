// The page of one agent at /app/ag/<id>: who it is, what it may reach and its tokens. It has no
// controls; changes are made in the settings.
import { useParams } from "@solidjs/router";
import { createResource, For, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import { relativeTime } from "../../../core/display";
import { LoadingIndicator } from "../../../ui/Spinner";
import { AgentLogo } from "./AgentLogo";
import { ScopeChips, tokenUsage } from "./parts";
import "./agents.css";

export function AgentPage() {
  const params = useParams<{ agentId: string }>();
  const [details] = createResource(
    () => params.agentId,
    (id) => api.getAgent(id),
  );

  return (
    <div class="agent-page">
      <Show
        when={!details.error}
        fallback={<p>Could not load this agent — you may share no workspaces.</p>}
      >
        <Show when={details()} fallback={<LoadingIndicator />}>
          {(current) => {
            const agent = () => current().agent;
            return (
              <>
                <div class="agent-page-head">
                  <AgentLogo name={agent().name} src={agent().avatar_url} size={64} />
                  <div>
                    <h1>
                      {agent().name} <span class="tag">agent</span>
                    </h1>
                    <div class="muted mono">@{agent().slug}</div>
                    <Show when={agent().description}>
                      <p>{agent().description}</p>
                    </Show>
                  </div>
                </div>
                <p class="muted">
                  {agent().last_seen_at
                    ? `last seen ${relativeTime(agent().last_seen_at)}`
                    : "never connected"}
                  {" · review mode "}
                  {agent().review_mode ?? "notify"}
                </p>
                <section aria-labelledby="agent-access">
                  <h2 id="agent-access">Project access</h2>
                  <Show
                    when={agent().grant_all || agent().grants.length > 0}
                    fallback={<p class="muted">No project access — this agent is idle</p>}
                  >
                    <ul class="agent-lines">
                      <Show when={agent().grant_all}>
                        <li class="agent-line">
                          <strong>Every project</strong>
                          <span class="muted">current and future</span>
                          <ScopeChips scopes={agent().grant_scopes} />
                        </li>
                      </Show>
                      <For each={agent().grants}>
                        {(grant) => (
                          <li class="agent-line">
                            <a class="mono" href={`/app/p/${grant.project_id}`}>
                              {grant.project_key}
                            </a>
                            <span>{grant.project_name}</span>
                            <ScopeChips scopes={grant.scopes} />
                          </li>
                        )}
                      </For>
                    </ul>
                  </Show>
                </section>
                <section aria-labelledby="agent-tokens">
                  <h2 id="agent-tokens">MCP tokens</h2>
                  <Show
                    when={current().tokens.length > 0}
                    fallback={<p class="muted">No tokens issued</p>}
                  >
                    <ul class="agent-lines">
                      <For each={current().tokens}>
                        {(token) => (
                          <li class="agent-line">
                            <span>{token.name}</span>
                            <span class="muted">{tokenUsage(token)}</span>
                          </li>
                        )}
                      </For>
                    </ul>
                  </Show>
                </section>
              </>
            );
          }}
        </Show>
      </Show>
    </div>
  );
}
