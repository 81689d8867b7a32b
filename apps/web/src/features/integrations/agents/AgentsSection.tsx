// The "Agents" section of the settings page: the workspace's agents with their access, tokens,
// logo and review mode, and the invites by which an agent registers itself. Managers (owners
// and admins) change things; everyone else only reads.
import ChevronDown from "lucide-solid/icons/chevron-down";
import ChevronRight from "lucide-solid/icons/chevron-right";
import { createResource, createSignal, For, type JSX, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import { relativeTime } from "../../../core/display";
import type { Agent, AgentInvite, Project } from "../../../core/records";
import { serverUrl } from "../../../core/session";
import type { WorkspaceSectionProps } from "../../../core/settings/section";
import { ImageAddressField } from "../../../core/settings/section";
import { errorText, FormError } from "../../../ui/errors";
import { ConfirmDialog } from "../../messaging/conversation/ConfirmDialog";
import { AgentLogo } from "./AgentLogo";
import { CopyButton } from "./CopyButton";
import { ScopeChips, tokenUsage } from "./parts";
import {
  futureRelativeTime,
  inviteBody,
  invitePrompt,
  isOpenInvite,
  type ProjectChoice,
  projectCountText,
} from "./rules";
import { AGENT_SCOPES, DEFAULT_GRANT_SCOPES, DEFAULT_INVITE_SCOPES } from "./scopes";
import "./agents.css";
import "../../../ui/settings-form.css";
import "../../../core/settings/picture.css";

const LOGO_TYPES = "image/png,image/jpeg,image/gif,image/webp,image/avif,image/bmp,image/x-icon";

async function orEmpty<T>(load: () => Promise<T[]>): Promise<T[]> {
  try {
    return await load();
  } catch {
    return [];
  }
}

/** Where agents reach the server: the stored address, else this page's origin. */
function apiBase(): string {
  return serverUrl() || window.location.origin;
}

/** One check box per scope, in display order. */
function ScopeBoxes(props: { checked: readonly string[]; onChange: (scopes: string[]) => void }) {
  const toggle = (scope: string, on: boolean) =>
    props.onChange(AGENT_SCOPES.filter((s) => (s === scope ? on : props.checked.includes(s))));
  return (
    <div class="scope-boxes">
      <For each={AGENT_SCOPES}>
        {(scope) => (
          <label class="scope-box">
            <input
              type="checkbox"
              checked={props.checked.includes(scope)}
              onChange={(e) => toggle(scope, e.currentTarget.checked)}
            />
            <span class="mono">{scope}</span>
          </label>
        )}
      </For>
    </div>
  );
}

function Confirm(props: {
  title: string;
  text: string;
  confirmLabel: string;
  onConfirm: () => Promise<void>;
  onClose: () => void;
}) {
  const [pending, setPending] = createSignal(false);
  return (
    <ConfirmDialog
      title={props.title}
      text={props.text}
      confirmLabel={props.confirmLabel}
      pendingLabel={`${props.confirmLabel}...`}
      pending={pending()}
      onCancel={props.onClose}
      onConfirm={async () => {
        setPending(true);
        try {
          await props.onConfirm();
        } finally {
          setPending(false);
          props.onClose();
        }
      }}
    />
  );
}

function Subsection(props: { title: string; children: JSX.Element }) {
  return (
    <div class="agent-part">
      <h4>{props.title}</h4>
      {props.children}
    </div>
  );
}

export function AgentsSection(props: WorkspaceSectionProps) {
  const [agents, { refetch: reloadAgents }] = createResource(
    () => props.workspace.id,
    async (id) => (await api.listAgents(id)).agents,
  );
  // Background loads: a failure leaves the list empty instead of breaking the section.
  const [invites, { refetch: reloadInvites }] = createResource(
    () => (props.canManage ? props.workspace.id : undefined),
    (id) => orEmpty(async () => (await api.listAgentInvites(id)).invites),
  );
  const [projects] = createResource(() => orEmpty(async () => (await api.listProjects()).projects));
  const [expanded, setExpanded] = createSignal<string>();
  const [minted, setMinted] = createSignal<Record<string, string>>({});
  const [lastInvite, setLastInvite] = createSignal<AgentInvite>();
  const [inviting, setInviting] = createSignal(false);
  const [revoking, setRevoking] = createSignal<{ id: string; fromBox: boolean }>();

  const openInvites = () => (invites.latest ?? []).filter((i) => isOpenInvite(i));

  async function revokeInvite(target: { id: string; fromBox: boolean }) {
    try {
      await api.deleteAgentInvite(props.workspace.id, target.id);
    } catch {
      // The list below shows what the server holds either way.
    }
    if (target.fromBox) setLastInvite(undefined);
    await reloadInvites();
  }

  return (
    <div class="agents">
      <Show when={!agents.error} fallback={<p class="form-error">Could not load agents</p>}>
        <Show when={agents.latest}>
          {(list) => (
            <Show
              when={list().length > 0}
              fallback={<p class="muted">No agents yet. Invite one below - it registers itself.</p>}
            >
              <ul class="agent-list">
                <For each={list()}>
                  {(agent) => (
                    <AgentRow
                      agent={agent}
                      canManage={props.canManage}
                      open={expanded() === agent.id}
                      onToggle={() => setExpanded(expanded() === agent.id ? undefined : agent.id)}
                      projects={projects.latest ?? []}
                      minted={minted()[agent.id]}
                      onMinted={(token) => setMinted({ ...minted(), [agent.id]: token })}
                      onDeleted={() => setExpanded(undefined)}
                      reloadAgents={async () => {
                        await reloadAgents();
                      }}
                    />
                  )}
                </For>
              </ul>
            </Show>
          )}
        </Show>
      </Show>

      <Show when={props.canManage}>
        <Show when={lastInvite()}>
          {(invite) => (
            <section class="invite-box" aria-label="New invite">
              <div class="invite-box-head">
                <strong>Invite created - paste this prompt into your agent</strong>
                <span class="muted">expires {futureRelativeTime(invite().expires_at)}</span>
              </div>
              <textarea
                class="invite-prompt"
                readonly
                rows={14}
                aria-label="Invite prompt"
                value={invitePrompt(apiBase(), invite())}
              />
              <div class="invite-box-foot">
                <CopyButton text={invitePrompt(apiBase(), invite())} label="copy invite prompt" />
                <button
                  type="button"
                  class="link-btn danger"
                  onClick={() => setRevoking({ id: invite().id, fromBox: true })}
                >
                  revoke invite
                </button>
              </div>
              <p class="muted">
                The agent registers itself - no console setup needed. The invite is single-use and
                expires {futureRelativeTime(invite().expires_at)}.
              </p>
            </section>
          )}
        </Show>

        <Show when={openInvites().length > 0}>
          <div class="open-invites">
            <h4>Open invites</h4>
            <ul>
              <For each={openInvites()}>
                {(invite) => (
                  <li class="open-invite">
                    <span>{projectCountText(invite.project_ids)}</span>
                    <span class="muted">expires {futureRelativeTime(invite.expires_at)}</span>
                    <button
                      type="button"
                      class="link-btn danger"
                      onClick={() => setRevoking({ id: invite.id, fromBox: false })}
                    >
                      revoke
                    </button>
                  </li>
                )}
              </For>
            </ul>
          </div>
        </Show>

        <Show
          when={inviting()}
          fallback={
            <div>
              <button type="button" class="btn" onClick={() => setInviting(true)}>
                Invite agent
              </button>
            </div>
          }
        >
          <InviteForm
            workspaceId={props.workspace.id}
            projects={projects.latest ?? []}
            onCancel={() => setInviting(false)}
            onCreated={async (invite) => {
              setLastInvite(invite);
              setInviting(false);
              await reloadInvites();
            }}
          />
        </Show>
        <p class="muted agents-note">
          The agent registers itself with the invite - it picks its own name and receives a working
          MCP token. No manual setup on your side.
        </p>

        <Show when={revoking()}>
          {(target) => (
            <Confirm
              title="Revoke invite?"
              text="The invite token stops working immediately. Agents that already registered keep their access."
              confirmLabel="Revoke"
              onConfirm={() => revokeInvite(target())}
              onClose={() => setRevoking(undefined)}
            />
          )}
        </Show>
      </Show>
    </div>
  );
}

function AgentRow(props: {
  agent: Agent;
  canManage: boolean;
  open: boolean;
  onToggle: () => void;
  projects: Project[];
  minted: string | undefined;
  onMinted: (token: string) => void;
  onDeleted: () => void;
  reloadAgents: () => Promise<void>;
}) {
  const headId = `agent-${props.agent.id}`;
  return (
    <li class="agent-row" classList={{ open: props.open }}>
      {/* A click anywhere on the head but the link toggles the row; the chevron button inside
          is the keyboard's way, its clicks reaching the head like any other. */}
      {/* biome-ignore lint/a11y/useKeyWithClickEvents: the chevron button inside is the keyboard path */}
      {/* biome-ignore lint/a11y/noStaticElementInteractions: as above */}
      <div
        class="agent-head"
        onClick={(event) => {
          if (!(event.target as Element).closest("a")) props.onToggle();
        }}
      >
        <button
          type="button"
          class="icon-btn agent-toggle"
          aria-expanded={props.open}
          aria-controls={`${headId}-details`}
          aria-label={`${props.open ? "Collapse" : "Expand"} ${props.agent.name}`}
        >
          <Show when={props.open} fallback={<ChevronRight size={15} />}>
            <ChevronDown size={15} />
          </Show>
        </button>
        <AgentLogo name={props.agent.name} src={props.agent.avatar_url} />
        <a
          class="agent-name"
          href={`/app/ag/${props.agent.id}`}
          title={`Open ${props.agent.name}'s details`}
        >
          {props.agent.name}
        </a>
        <span class="muted mono">@{props.agent.slug}</span>
        <Show when={props.agent.grant_all}>
          <span
            class="tag"
            title="Can access every workspace project, including ones created later"
          >
            all projects
          </span>
        </Show>
        <Show when={props.agent.review_mode === "gate"}>
          <span class="tag" title="Agent must wait for a human verdict on each submitted review">
            review-gated
          </span>
        </Show>
        <span class="muted agent-seen">
          {props.agent.last_seen_at
            ? `last seen ${relativeTime(props.agent.last_seen_at)}`
            : "never used"}
        </span>
      </div>
      <Show when={props.open}>
        <div id={`${headId}-details`}>
          <AgentDetails {...props} />
        </div>
      </Show>
    </li>
  );
}

function AgentDetails(props: {
  agent: Agent;
  canManage: boolean;
  projects: Project[];
  minted: string | undefined;
  onMinted: (token: string) => void;
  onDeleted: () => void;
  reloadAgents: () => Promise<void>;
}) {
  const id = props.agent.id;
  const [details, { refetch }] = createResource(() => api.getAgent(id));
  const [error, setError] = createSignal("");
  const [deleting, setDeleting] = createSignal(false);

  /** Every change: clear the error, call, then read the agent and the list again. */
  async function change(call: () => Promise<unknown>) {
    setError("");
    try {
      await call();
      await refetch();
      await props.reloadAgents();
    } catch (failure) {
      setError(errorText(failure, "Something went wrong"));
    }
  }

  return (
    <Show
      when={!details.error && details.latest}
      fallback={
        <p class={details.error ? "form-error" : "muted"}>
          {details.error ? errorText(details.error, "Something went wrong") : "Loading..."}
        </p>
      }
    >
      {(current) => (
        <div class="agent-details">
          <Show when={props.canManage}>
            <Subsection title="Logo">
              <div class="agent-logo-row">
                <AgentLogo name={current().agent.name} src={current().agent.avatar_url} size={40} />
                <label class="btn image-chooser">
                  Agent logo
                  <input
                    type="file"
                    class="visually-hidden"
                    accept={LOGO_TYPES}
                    onChange={async (event) => {
                      const input = event.currentTarget;
                      const file = input.files?.[0];
                      if (!file) return;
                      await change(() => api.uploadAgentAvatar(id, file));
                      input.value = "";
                    }}
                  />
                </label>
              </div>
              <ImageAddressField
                placeholder="https://example.com/logo.png"
                action={async (url) => {
                  await api.uploadImageURL(`/api/agents/${id}/avatar`, url);
                  await refetch();
                  await props.reloadAgents();
                }}
              />
            </Subsection>
          </Show>

          <Subsection title="Review mode">
            <select
              class="input agent-mode"
              aria-label="Review mode"
              disabled={!props.canManage}
              value={current().agent.review_mode ?? "notify"}
              onChange={(e) => {
                const mode = e.currentTarget.value as "notify" | "gate";
                void change(() => api.updateAgent(id, { review_mode: mode }));
              }}
            >
              <option value="notify">Notify - agent reports after finishing work</option>
              <option value="gate">Gate - agent waits for approval on each review</option>
            </select>
            <p class="muted agents-note">
              Gate makes the agent block on <code>await_review</code> until a human approves or
              requests changes on the review card.
            </p>
          </Subsection>

          <Subsection title="Project access">
            <ProjectAccess
              agent={current().agent}
              canManage={props.canManage}
              projects={props.projects}
              change={change}
            />
          </Subsection>

          <Subsection title="MCP tokens">
            <Show when={current().tokens.length > 0} fallback={<p class="muted">No tokens yet.</p>}>
              <ul class="agent-lines">
                <For each={current().tokens}>
                  {(token) => (
                    <li class="agent-line">
                      <span>{token.name}</span>
                      <span class="muted">{tokenUsage(token)}</span>
                      <Show when={props.canManage}>
                        <button
                          type="button"
                          class="link-btn danger"
                          onClick={() => void change(() => api.revokeAgentToken(id, token.id))}
                        >
                          revoke
                        </button>
                      </Show>
                    </li>
                  )}
                </For>
              </ul>
            </Show>
            <Show when={props.minted}>
              {(token) => (
                <div class="minted-token" role="status">
                  <span>Token shown once — copy it now:</span>
                  <code class="mono">{token()}</code>
                  <CopyButton text={token()} label="copy token" />
                </div>
              )}
            </Show>
            <Show when={props.canManage}>
              <form
                class="agent-inline-form"
                onSubmit={(event) => {
                  event.preventDefault();
                  const form = event.currentTarget;
                  const field = form.elements.namedItem("name") as HTMLInputElement | null;
                  const name = field ? field.value : "default";
                  void change(async () => {
                    try {
                      const answer = await api.mintAgentToken(id, { name });
                      props.onMinted(answer.token);
                    } finally {
                      form.reset();
                    }
                  });
                }}
              >
                <input
                  class="input"
                  name="name"
                  placeholder="token name"
                  aria-label="Token name"
                  required
                />
                <button type="submit" class="btn">
                  Mint
                </button>
              </form>
            </Show>
          </Subsection>

          <Show when={props.canManage}>
            <div>
              <button type="button" class="btn btn-danger" onClick={() => setDeleting(true)}>
                Delete agent
              </button>
            </div>
          </Show>
          <FormError text={error()} />

          <Show when={deleting()}>
            <Confirm
              title={`Delete ${current().agent.name}?`}
              text="Its tokens and project access are revoked immediately; past messages stay."
              confirmLabel="Delete agent"
              onConfirm={async () => {
                setError("");
                try {
                  await api.deleteAgent(id);
                  props.onDeleted();
                  await props.reloadAgents();
                } catch (failure) {
                  setError(errorText(failure, "Something went wrong"));
                }
              }}
              onClose={() => setDeleting(false)}
            />
          </Show>
        </div>
      )}
    </Show>
  );
}

function ProjectAccess(props: {
  agent: Agent;
  canManage: boolean;
  projects: Project[];
  change: (call: () => Promise<unknown>) => Promise<void>;
}) {
  const id = () => props.agent.id;
  const ungranted = () =>
    props.projects.filter((p) => !props.agent.grants.some((g) => g.project_id === p.id));
  const [project, setProject] = createSignal("");
  const [scopes, setScopes] = createSignal<string[]>([...DEFAULT_GRANT_SCOPES]);

  return (
    <div class="project-access">
      <Show when={props.agent.grant_all}>
        <div class="agent-line">
          <strong>Every project</strong>
          <span class="muted">including ones created later</span>
          <ScopeChips scopes={props.agent.grant_scopes} />
          <Show when={props.canManage}>
            <button
              type="button"
              class="link-btn danger"
              onClick={() => void props.change(() => api.updateAgent(id(), { grant_all: false }))}
            >
              revoke all
            </button>
          </Show>
        </div>
      </Show>
      <ul class="agent-lines">
        <For each={props.agent.grants}>
          {(grant) => (
            <li class="agent-line">
              <span class="mono">{grant.project_key}</span>
              <span>{grant.project_name}</span>
              <ScopeChips scopes={grant.scopes} />
              <Show when={props.canManage}>
                <button
                  type="button"
                  class="link-btn danger"
                  onClick={() =>
                    void props.change(() => api.revokeAgentProject(id(), grant.project_id))
                  }
                >
                  revoke
                </button>
              </Show>
            </li>
          )}
        </For>
      </ul>
      <Show when={props.canManage}>
        <Show when={!props.agent.grant_all}>
          <div>
            <button
              type="button"
              class="btn"
              onClick={() => void props.change(() => api.updateAgent(id(), { grant_all: true }))}
            >
              Grant every project, including future ones
            </button>
          </div>
        </Show>
        <Show
          when={ungranted().length > 0}
          fallback={<p class="muted">All projects already granted.</p>}
        >
          <form
            class="grant-form"
            aria-label="Grant a project"
            onSubmit={(event) => {
              event.preventDefault();
              const chosen = project();
              if (!chosen) return;
              void props.change(async () => {
                await api.grantAgentProject(id(), chosen, scopes());
                setProject("");
                setScopes([...DEFAULT_GRANT_SCOPES]);
              });
            }}
          >
            <select
              class="input"
              aria-label="Project"
              value={project()}
              onChange={(e) => setProject(e.currentTarget.value)}
            >
              <option value="">Grant a project...</option>
              <For each={ungranted()}>{(p) => <option value={p.id}>{p.name}</option>}</For>
            </select>
            <ScopeBoxes checked={scopes()} onChange={setScopes} />
            <div>
              <button type="submit" class="btn" disabled={!project()}>
                Grant
              </button>
            </div>
          </form>
        </Show>
      </Show>
    </div>
  );
}

function InviteForm(props: {
  workspaceId: string;
  projects: Project[];
  onCancel: () => void;
  onCreated: (invite: AgentInvite) => Promise<void>;
}) {
  const [choice, setChoice] = createSignal<ProjectChoice>("all");
  const [picked, setPicked] = createSignal<string[]>([]);
  const [scopes, setScopes] = createSignal<string[]>([...DEFAULT_INVITE_SCOPES]);
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal("");
  const blocked = () => (choice() === "some" && picked().length === 0) || scopes().length === 0;

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    if (blocked()) return;
    setPending(true);
    setError("");
    try {
      const invite = await api.createAgentInvite(
        props.workspaceId,
        inviteBody(choice(), picked(), scopes()),
      );
      await props.onCreated(invite);
    } catch (failure) {
      setError(errorText(failure, "Could not create invite"));
    } finally {
      setPending(false);
    }
  }

  return (
    <form class="invite-form-agents" aria-label="Invite agent" onSubmit={submit}>
      <fieldset>
        <legend>Projects</legend>
        <label class="scope-box">
          <input
            type="radio"
            name="invite-projects"
            checked={choice() === "all"}
            onChange={() => setChoice("all")}
          />
          All projects <span class="muted">- including ones created later</span>
        </label>
        <label class="scope-box">
          <input
            type="radio"
            name="invite-projects"
            checked={choice() === "some"}
            onChange={() => setChoice("some")}
          />
          Only the projects checked below
        </label>
        <Show when={choice() === "some"}>
          <div class="scope-boxes">
            <For each={props.projects}>
              {(project) => (
                <label class="scope-box">
                  <input
                    type="checkbox"
                    checked={picked().includes(project.id)}
                    onChange={(e) =>
                      setPicked(
                        e.currentTarget.checked
                          ? [...picked(), project.id]
                          : picked().filter((p) => p !== project.id),
                      )
                    }
                  />
                  {project.name}
                </label>
              )}
            </For>
          </div>
        </Show>
      </fieldset>
      <fieldset>
        <legend>Permissions</legend>
        <ScopeBoxes checked={scopes()} onChange={setScopes} />
      </fieldset>
      <FormError text={error()} />
      <div class="settings-actions">
        <button type="submit" class="btn btn-primary" disabled={pending() || blocked()}>
          {pending() ? "Creating invite..." : "Create invite"}
        </button>
        <button type="button" class="link-btn" onClick={() => props.onCancel()}>
          cancel
        </button>
      </div>
    </form>
  );
}
