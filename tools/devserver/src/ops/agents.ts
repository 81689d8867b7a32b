// Agents of a workspace: their project access, MCP tokens and the invites by which an agent
// registers itself. Tokens and invite tokens are shown once and kept only as digests.
import type { Agent, AgentInvite, AgentToken } from "../../../../apps/web/src/core/records";
import {
  AGENT_SCOPES,
  DEFAULT_INVITE_SCOPES,
  isAgentScope,
} from "../../../../apps/web/src/features/integrations/agents/scopes";
import {
  type Ctx,
  type Handler,
  nonEmpty,
  optBool,
  optText,
  optTextList,
  param,
  type Routes,
} from "../context";
import { badRequest, HttpError, notFound } from "../http";
import { newToken, tokenDigest } from "../secrets";
import { newId, type StoredAgent, type StoredAgentInvite } from "../state";
import type { Store } from "../store";
import { pictureUrl } from "./files";

/** How long an invite can be redeemed. */
export const INVITE_LIFETIME_MS = 24 * 60 * 60 * 1000;

const MANAGERS_ONLY = "Only workspace owners and admins can manage agents.";

function scopesFrom(list: string[] | undefined, fallback: readonly string[]): string[] {
  if (list === undefined) return [...fallback];
  const unknown = list.find((s) => !isAgentScope(s));
  if (unknown !== undefined) throw badRequest(`unknown scope ${unknown}`);
  if (list.length === 0) throw badRequest("scopes must not be empty");
  // Kept in display order, each once.
  return AGENT_SCOPES.filter((s) => list.includes(s));
}

function present(store: Store, agent: StoredAgent): Agent {
  const { workspace_id: _w, created_at: _c, grants, ...rest } = agent;
  return {
    ...rest,
    grants: grants.flatMap((g) => {
      const project = store.state.projects.find((p) => p.id === g.project_id);
      return project
        ? [
            {
              project_id: project.id,
              project_key: project.key,
              project_name: project.name,
              scopes: g.scopes,
            },
          ]
        : [];
    }),
  };
}

/** An agent of a workspace the user belongs to, else 404. */
function agentFor(ctx: Ctx): StoredAgent {
  const agent = ctx.store.state.agents.find((a) => a.id === param(ctx, "id"));
  if (!agent || !ctx.store.isMember(agent.workspace_id, ctx.user.id)) throw notFound();
  return agent;
}

function managedAgent(ctx: Ctx): StoredAgent {
  const agent = agentFor(ctx);
  ctx.store.requireManager(agent.workspace_id, ctx.user, MANAGERS_ONLY);
  return agent;
}

function tokensOf(store: Store, agentId: string): AgentToken[] {
  return store.state.agent_tokens
    .filter((t) => t.agent_id === agentId)
    .map(({ id, name, last_used_at, expires_at }) => ({ id, name, last_used_at, expires_at }));
}

function mint(store: Store, agentId: string, name: string): AgentToken & { token: string } {
  const token = `tva_${newToken()}`;
  const stored = {
    id: newId(),
    agent_id: agentId,
    name,
    token_digest: tokenDigest(token),
    last_used_at: null,
    expires_at: null,
    created_at: store.now(),
  };
  store.state.agent_tokens.push(stored);
  store.changed();
  return { id: stored.id, name, last_used_at: null, expires_at: null, token };
}

function inviteView(invite: StoredAgentInvite): AgentInvite {
  const { id, project_ids, scopes, expires_at, used_by } = invite;
  return { id, project_ids, scopes, expires_at, used_by };
}

async function updateAgent(ctx: Ctx) {
  const agent = managedAgent(ctx);
  const body = await ctx.json();
  const mode = optText(body, "review_mode");
  const all = optBool(body, "grant_all");
  if (mode !== undefined) {
    if (mode !== "notify" && mode !== "gate")
      throw badRequest("review_mode must be notify or gate");
    agent.review_mode = mode;
  }
  if (all !== undefined) {
    agent.grant_all = all;
    if (all && agent.grant_scopes.length === 0) agent.grant_scopes = [...DEFAULT_INVITE_SCOPES];
  }
  ctx.store.changed();
  return present(ctx.store, agent);
}

function deleteAgent(ctx: Ctx) {
  const agent = managedAgent(ctx);
  const { state } = ctx.store;
  state.agents = state.agents.filter((a) => a.id !== agent.id);
  state.agent_tokens = state.agent_tokens.filter((t) => t.agent_id !== agent.id);
  ctx.store.changed();
}

async function grantAgentProject(ctx: Ctx) {
  const agent = managedAgent(ctx);
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  if (project.workspace_id !== agent.workspace_id) throw notFound();
  const scopes = scopesFrom(optTextList(await ctx.json(), "scopes") ?? [], []);
  const existing = agent.grants.find((g) => g.project_id === project.id);
  if (existing) existing.scopes = scopes;
  else agent.grants.push({ project_id: project.id, scopes });
  ctx.store.changed();
  return present(ctx.store, agent);
}

function revokeAgentProject(ctx: Ctx) {
  const agent = managedAgent(ctx);
  agent.grants = agent.grants.filter((g) => g.project_id !== param(ctx, "projectId"));
  ctx.store.changed();
}

async function mintAgentToken(ctx: Ctx) {
  const agent = managedAgent(ctx);
  const name = optText(await ctx.json(), "name")?.trim() || "default";
  return mint(ctx.store, agent.id, name);
}

function revokeAgentToken(ctx: Ctx) {
  const agent = managedAgent(ctx);
  const { state } = ctx.store;
  const before = state.agent_tokens.length;
  state.agent_tokens = state.agent_tokens.filter(
    (t) => !(t.agent_id === agent.id && t.id === param(ctx, "tokenId")),
  );
  if (state.agent_tokens.length === before) throw notFound();
  ctx.store.changed();
}

async function uploadAgentAvatar(ctx: Ctx) {
  const agent = managedAgent(ctx);
  agent.avatar_url = pictureUrl(ctx.store, await ctx.upload(), agent.avatar_url);
  ctx.store.changed();
  return { id: agent.id, avatar_url: agent.avatar_url };
}

function managedWorkspace(ctx: Ctx) {
  const workspace = ctx.store.workspace(param(ctx, "workspaceId"), ctx.user);
  ctx.store.requireManager(workspace.id, ctx.user, MANAGERS_ONLY);
  return workspace;
}

async function createAgentInvite(ctx: Ctx) {
  const workspace = managedWorkspace(ctx);
  const body = await ctx.json();
  const projectIds = optTextList(body, "project_ids") ?? [];
  for (const id of projectIds) {
    const project = ctx.store.state.projects.find((p) => p.id === id);
    if (!project || project.workspace_id !== workspace.id) {
      throw badRequest(`project ${id} is not in this workspace`);
    }
  }
  const token = `tvi_${newToken()}`;
  const invite: StoredAgentInvite = {
    id: newId(),
    workspace_id: workspace.id,
    token_digest: tokenDigest(token),
    project_ids: [...new Set(projectIds)],
    scopes: scopesFrom(optTextList(body, "scopes"), DEFAULT_INVITE_SCOPES),
    expires_at: new Date(ctx.store.nowMs() + INVITE_LIFETIME_MS).toISOString(),
    used_by: null,
    created_at: ctx.store.now(),
  };
  ctx.store.state.agent_invites.push(invite);
  ctx.store.changed();
  return { ...inviteView(invite), token };
}

function deleteAgentInvite(ctx: Ctx) {
  const workspace = managedWorkspace(ctx);
  const { state } = ctx.store;
  const before = state.agent_invites.length;
  state.agent_invites = state.agent_invites.filter(
    (i) => !(i.workspace_id === workspace.id && i.id === param(ctx, "inviteId")),
  );
  if (state.agent_invites.length === before) throw notFound();
  ctx.store.changed();
}

function freeSlug(store: Store, workspaceId: string, name: string): string {
  const base =
    name
      .toLowerCase()
      .normalize("NFKD")
      .replace(/[^a-z0-9]+/g, "-")
      .replace(/^-+|-+$/g, "") || "agent";
  const taken = new Set(
    store.state.agents.filter((a) => a.workspace_id === workspaceId).map((a) => a.slug),
  );
  if (!taken.has(base)) return base;
  for (let n = 2; ; n++) if (!taken.has(`${base}-${n}`)) return `${base}-${n}`;
}

/**
 * The agent's own call: redeems a single-use invite, creating the agent with the invite's
 * access and its first MCP token, which the answer carries once.
 */
async function redeemInvite(ctx: Ctx) {
  const { store } = ctx;
  const body = await ctx.json();
  const digest = tokenDigest(optText(body, "token") ?? "");
  const invite = store.state.agent_invites.find((i) => i.token_digest === digest);
  if (!invite || invite.expires_at <= store.now()) {
    throw new HttpError(404, "This invite is invalid or has expired");
  }
  if (invite.used_by) throw new HttpError(409, "This invite was already used");
  const name = nonEmpty(body, "name");
  const mode = optText(body, "review_mode") ?? "notify";
  if (mode !== "notify" && mode !== "gate") throw badRequest("review_mode must be notify or gate");
  const everything = invite.project_ids.length === 0;
  const agent: StoredAgent = {
    id: newId(),
    workspace_id: invite.workspace_id,
    name,
    slug: freeSlug(store, invite.workspace_id, name),
    description: optText(body, "description")?.trim() ?? "",
    avatar_url: null,
    last_seen_at: store.now(),
    review_mode: mode,
    grant_all: everything,
    grant_scopes: everything ? [...invite.scopes] : [],
    grants: invite.project_ids
      .filter((id) => store.state.projects.some((p) => p.id === id))
      .map((project_id) => ({ project_id, scopes: [...invite.scopes] })),
    created_at: store.now(),
  };
  store.state.agents.push(agent);
  invite.used_by = agent.id;
  const first = mint(store, agent.id, "default");
  return { agent: present(store, agent), token: first.token };
}

/** Agents that may see the project: every-project access or a grant for it. */
function projectAgents(store: Store, projectId: string, workspaceId: string): Agent[] {
  return store.state.agents
    .filter(
      (a) =>
        a.workspace_id === workspaceId &&
        (a.grant_all || a.grants.some((g) => g.project_id === projectId)),
    )
    .map((a) => present(store, a));
}

export function agentRoutes(): Routes {
  return {
    listAgents: {
      run: (ctx) => {
        const workspace = ctx.store.workspace(param(ctx, "workspaceId"), ctx.user);
        return {
          agents: ctx.store.state.agents
            .filter((a) => a.workspace_id === workspace.id)
            .map((a) => present(ctx.store, a)),
        };
      },
    },
    listProjectAgents: {
      run: (ctx) => {
        const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
        return { agents: projectAgents(ctx.store, project.id, project.workspace_id) };
      },
    },
    getAgent: {
      run: (ctx) => {
        const agent = agentFor(ctx);
        return { agent: present(ctx.store, agent), tokens: tokensOf(ctx.store, agent.id) };
      },
    },
    updateAgent: { run: updateAgent },
    deleteAgent: { run: deleteAgent },
    grantAgentProject: { run: grantAgentProject },
    revokeAgentProject: { run: revokeAgentProject },
    mintAgentToken: { run: mintAgentToken },
    revokeAgentToken: { run: revokeAgentToken },
    uploadAgentAvatar: { run: uploadAgentAvatar },
    createAgentInvite: { run: createAgentInvite },
    listAgentInvites: {
      run: (ctx) => {
        const workspace = managedWorkspace(ctx);
        return {
          invites: ctx.store.state.agent_invites
            .filter((i) => i.workspace_id === workspace.id)
            .map(inviteView),
        };
      },
    },
    deleteAgentInvite: { run: deleteAgentInvite },
  };
}

/** Endpoints outside the client's operation table, called only by agents, by "METHOD path". */
export function agentEndpoints(): Record<string, { run: Handler; public: true }> {
  return { "POST /api/agent-invites/redeem": { run: redeemInvite, public: true } };
}
