import { describe, expect, it } from "vitest";
import { tokenDigest } from "../src/secrets";
import {
  addMember,
  call,
  createProject,
  type Loose,
  manualClock,
  register,
  start,
} from "./support";

async function team(clock?: ReturnType<typeof manualClock>) {
  const server = await start(clock ? { clock: clock.clock } : {});
  const ada = await register(server, "Ada");
  const bob = await register(server, "Bob");
  await addMember(server, ada, bob);
  const { project } = await createProject(server, ada, "WEB");
  const workspace = ada.workspaces[0]?.id as string;
  const as = (who: typeof ada) => (method: string, path: string, body?: unknown) =>
    call(server, method, path, { token: who.token, body });
  const redeem = (body: Loose) => call(server, "POST", "/api/agent-invites/redeem", { body });
  return { server, workspace, project, byAda: as(ada), byBob: as(bob), redeem };
}

describe("agent invites", () => {
  it("redeems once, creating the agent with the invite's access and a first token", async () => {
    const { server, workspace, project, byAda, redeem } = await team();
    const invite = await byAda("POST", `/api/workspaces/${workspace}/agent-invites`, {
      project_ids: [project.id],
      scopes: ["message:write", "project:read"],
    });
    expect(invite.status).toBe(200);
    expect(invite.body.token).toMatch(/^tvi_/);
    expect(invite.body.scopes).toEqual(["project:read", "message:write"]);

    const first = await redeem({
      token: invite.body.token,
      name: "Build Bot",
      review_mode: "gate",
    });
    expect(first.status).toBe(200);
    expect(first.body.token).toMatch(/^tva_/);
    expect(first.body.agent).toMatchObject({
      name: "Build Bot",
      slug: "build-bot",
      review_mode: "gate",
      grant_all: false,
      grants: [
        { project_id: project.id, project_key: "WEB", scopes: ["project:read", "message:write"] },
      ],
    });
    const again = await redeem({ token: invite.body.token, name: "Second" });
    expect(again.status).toBe(409);

    // Secrets are kept only as digests.
    const stored = JSON.stringify(server.store.state);
    expect(stored).not.toContain(invite.body.token);
    expect(stored).not.toContain(first.body.token);
    expect(stored).toContain(tokenDigest(first.body.token));

    const listed = await byAda("GET", `/api/workspaces/${workspace}/agent-invites`);
    expect(listed.body.invites).toEqual([
      expect.objectContaining({ id: invite.body.id, used_by: first.body.agent.id }),
    ]);
    expect(listed.body.invites[0].token).toBeUndefined();
    const sidebar = await byAda("GET", `/api/projects/${project.id}/agents`);
    expect(sidebar.body.agents.map((a: Loose) => a.name)).toEqual(["Build Bot"]);
  });

  it("gives every project and the default scopes when the invite names none", async () => {
    const { workspace, byAda, redeem } = await team();
    const invite = await byAda("POST", `/api/workspaces/${workspace}/agent-invites`, {});
    const { body } = await redeem({ token: invite.body.token, name: "Helper" });
    expect(body.agent.grant_all).toBe(true);
    expect(body.agent.grant_scopes).toHaveLength(8);
    expect(body.agent.review_mode).toBe("notify");
  });

  it.each([
    ["an unknown token", { token: "nope", name: "X" }, 404],
    ["a missing name", { name: "" }, 400],
    ["a wrong review mode", { name: "X", review_mode: "later" }, 400],
  ])("refuses %s", async (_what, body, status) => {
    const { workspace, byAda, redeem } = await team();
    const invite = await byAda("POST", `/api/workspaces/${workspace}/agent-invites`, {});
    const answer = await redeem({ token: invite.body.token, ...body });
    expect(answer.status).toBe(status);
  });

  it("refuses an expired invite and bad invite bodies", async () => {
    const clock = manualClock();
    const { workspace, byAda, redeem } = await team(clock);
    const invite = await byAda("POST", `/api/workspaces/${workspace}/agent-invites`, {});
    clock.advance(24 * 60 * 60 * 1000);
    expect((await redeem({ token: invite.body.token, name: "Late" })).status).toBe(404);
    for (const bad of [{ scopes: ["root"] }, { scopes: [] }, { project_ids: ["elsewhere"] }]) {
      const answer = await byAda("POST", `/api/workspaces/${workspace}/agent-invites`, bad);
      expect(answer.status).toBe(400);
    }
  });
});

describe("agents", () => {
  async function withAgent() {
    const setup = await team();
    const invite = await setup.byAda("POST", `/api/workspaces/${setup.workspace}/agent-invites`, {
      project_ids: [setup.project.id],
    });
    const { body } = await setup.redeem({ token: invite.body.token, name: "Bot" });
    return { ...setup, agentId: body.agent.id as string };
  }

  it("mints tokens shown once, lists them without their secret and revokes them", async () => {
    const { agentId, byAda } = await withAgent();
    const minted = await byAda("POST", `/api/agents/${agentId}/tokens`, { name: "ci" });
    expect(minted.body).toMatchObject({ name: "ci", last_used_at: null, expires_at: null });
    expect(minted.body.token).toMatch(/^tva_/);
    const details = await byAda("GET", `/api/agents/${agentId}`);
    expect(details.body.tokens.map((t: Loose) => t.name)).toEqual(["default", "ci"]);
    expect(JSON.stringify(details.body)).not.toContain("tva_");
    await byAda("DELETE", `/api/agents/${agentId}/tokens/${minted.body.id}`);
    const after = await byAda("GET", `/api/agents/${agentId}`);
    expect(after.body.tokens.map((t: Loose) => t.name)).toEqual(["default"]);
  });

  it("changes grants, review mode and every-project access; delete removes it", async () => {
    const { agentId, project, byAda } = await withAgent();
    await byAda("PUT", `/api/agents/${agentId}/projects/${project.id}`, {
      scopes: ["issue:read", "project:read"],
    });
    await byAda("PATCH", `/api/agents/${agentId}`, { review_mode: "gate", grant_all: true });
    let { body } = await byAda("GET", `/api/agents/${agentId}`);
    expect(body.agent).toMatchObject({ review_mode: "gate", grant_all: true });
    expect(body.agent.grants[0].scopes).toEqual(["project:read", "issue:read"]);
    await byAda("DELETE", `/api/agents/${agentId}/projects/${project.id}`);
    ({ body } = await byAda("GET", `/api/agents/${agentId}`));
    expect(body.agent.grants).toEqual([]);
    expect((await byAda("DELETE", `/api/agents/${agentId}`)).status).toBe(204);
    expect((await byAda("GET", `/api/agents/${agentId}`)).status).toBe(404);
  });

  it("lets a member read agents but change nothing, and hides the invites", async () => {
    const { agentId, workspace, project, byBob } = await withAgent();
    expect((await byBob("GET", `/api/agents/${agentId}`)).status).toBe(200);
    expect((await byBob("GET", `/api/workspaces/${workspace}/agents`)).body.agents).toHaveLength(1);
    const refused = await Promise.all([
      byBob("PATCH", `/api/agents/${agentId}`, { review_mode: "gate" }),
      byBob("POST", `/api/agents/${agentId}/tokens`, { name: "x" }),
      byBob("PUT", `/api/agents/${agentId}/projects/${project.id}`, { scopes: ["project:read"] }),
      byBob("DELETE", `/api/agents/${agentId}`),
      byBob("POST", `/api/workspaces/${workspace}/agent-invites`, {}),
      byBob("GET", `/api/workspaces/${workspace}/agent-invites`),
    ]);
    expect(refused.map((r) => r.status)).toEqual([403, 403, 403, 403, 403, 403]);
  });

  it("keeps agents of other workspaces out of sight", async () => {
    const { server, agentId } = await withAgent();
    const eve = await register(server, "Eve");
    const answer = await call(server, "GET", `/api/agents/${agentId}`, { token: eve.token });
    expect(answer.status).toBe(404);
  });
});
