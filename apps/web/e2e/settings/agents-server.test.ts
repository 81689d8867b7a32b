// Agents against a server: an invite created in the settings, redeemed over HTTP as an agent
// would, then the agent's token, project access, review mode and deletion; a member only reads.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshot } from "../frame/support";
import { acmeTeam } from "../support/accounts";
import { expectAccessible } from "../support/axe";
import { type ServerJourney, startServerJourney } from "../support/server-journey";

const ADA = "ada-agents-token";
const BOB = "bob-agents-token";
const WEB = "0d5f3a2c-7b1e-4f6a-9c8d-1e2f3a4b5c6d";

const seed = {
  ...acmeTeam({ ada: ADA, bob: BOB }),
  projects: [{ id: WEB, workspace: "acme", name: "Website", key: "WEB" }],
};

describe("agents against a server", () => {
  let journey: ServerJourney;
  let page: Page;
  let agentId = "";

  beforeAll(async () => {
    journey = await startServerJourney(seed);
    page = await journey.newPage(ADA);
    page.setDefaultTimeout(15_000);
  });
  afterAll(async () => {
    await journey?.stop();
  });

  const agents = () => page.getByRole("region", { name: "Agents" });
  const settings = async () => {
    await page.goto(`${journey.shell.url}/app/settings`);
    await page.getByRole("heading", { name: "Agents" }).waitFor();
  };
  const workspaceId = async () =>
    (await journey.call(ADA, "GET", "/api/workspaces")).workspaces[0].id as string;

  async function redeem(token: string, name: string) {
    const res = await fetch(`${journey.devserver.url}/api/agent-invites/redeem`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ token, name, review_mode: "notify" }),
    });
    expect(res.status).toBe(200);
    return (await res.json()) as { agent: { id: string }; token: string };
  }

  it("creates an invite whose prompt an agent redeems over HTTP", async () => {
    await settings();
    await agents().getByText("No agents yet. Invite one below - it registers itself.").waitFor();
    await agents().getByRole("button", { name: "Invite agent" }).click();
    await agents().getByRole("button", { name: "Create invite" }).click();
    const box = agents().getByRole("region", { name: "New invite" });
    const prompt = await box.getByRole("textbox", { name: "Invite prompt" }).inputValue();
    expect(prompt).toContain(`${journey.shell.url}/api/agent-invites/redeem`);
    const token = /"token":"([^"]+)"/.exec(prompt)?.[1] ?? "";
    expect(token).not.toBe("");
    await agents().getByRole("heading", { name: "Open invites" }).waitFor();
    await expectAccessible(page, "settings with a new agent invite");

    const redeemed = await redeem(token, "Build Bot");
    agentId = redeemed.agent.id;
    expect(redeemed.token).not.toBe("");

    await settings();
    await agents().getByRole("link", { name: "Build Bot" }).waitFor();
    await agents().getByText("all projects").waitFor();
    expect(await agents().getByRole("heading", { name: "Open invites" }).count()).toBe(0);
  });

  it("mints a token shown once and gone after leaving the page", async () => {
    await agents().getByRole("button", { name: "Expand Build Bot" }).click();
    await agents().getByRole("textbox", { name: "Token name" }).fill("ci");
    await agents().getByRole("button", { name: "Mint" }).click();
    await agents().getByText("Token shown once — copy it now:").waitFor();
    const shown = (await agents().locator(".minted-token code").textContent()) ?? "";
    expect(shown.length).toBeGreaterThan(20);
    await agents().getByText("ci", { exact: true }).waitFor();
    await expectAccessible(page, "settings with an expanded agent");
    await screenshot(page, "settings-agents");

    await page.goto(`${journey.shell.url}/app`);
    await settings();
    await agents().getByRole("button", { name: "Expand Build Bot" }).click();
    await agents().getByText("ci", { exact: true }).waitFor();
    expect(await agents().getByText("Token shown once — copy it now:").count()).toBe(0);
    expect(await page.content()).not.toContain(shown);
  });

  it("grants a project and switches to gate mode", async () => {
    const grant = agents().getByRole("form", { name: "Grant a project" });
    await grant.getByRole("combobox", { name: "Project" }).selectOption({ label: "Website" });
    await grant.getByRole("checkbox", { name: "issue:read" }).check();
    await grant.getByRole("button", { name: "Grant" }).click();
    await agents().locator(".agent-line").filter({ hasText: "WEB" }).waitFor();
    await agents().getByText("All projects already granted.").waitFor();

    await agents().getByRole("combobox", { name: "Review mode" }).selectOption("gate");
    await agents().getByText("review-gated").waitFor();
    const { agent } = await journey.call(ADA, "GET", `/api/agents/${agentId}`);
    expect(agent.review_mode).toBe("gate");
    expect(agent.grants).toEqual([
      expect.objectContaining({
        project_key: "WEB",
        scopes: ["project:read", "message:read", "issue:read"],
      }),
    ]);
  });

  it("shows a member the agent and its page without controls", async () => {
    const bob = await journey.newPage(BOB);
    bob.setDefaultTimeout(15_000);
    await bob.goto(`${journey.shell.url}/app/settings`);
    const section = bob.getByRole("region", { name: "Agents" });
    await section.getByRole("link", { name: "Build Bot" }).waitFor();
    await section.getByRole("button", { name: "Expand Build Bot" }).click();
    await section.getByRole("heading", { name: "MCP tokens" }).waitFor();
    await section.getByText("Website").waitFor();
    expect(await section.getByRole("combobox", { name: "Review mode" }).isDisabled()).toBe(true);
    for (const name of ["Grant", "revoke", "Mint", "Delete agent", "Invite agent"]) {
      expect(await section.getByRole("button", { name, exact: true }).count()).toBe(0);
    }
    expect(await section.getByRole("heading", { name: "Logo" }).count()).toBe(0);

    await section.getByRole("link", { name: "Build Bot" }).click();
    await bob.waitForURL(`**/app/ag/${agentId}`);
    await bob.getByRole("heading", { name: /Build Bot/ }).waitFor();
    await bob.locator(".agent-page").getByRole("link", { name: "WEB", exact: true }).waitFor();
    await bob.getByText("review mode gate", { exact: false }).waitFor();
    await expectAccessible(bob, "agent page");
  });

  it("deletes the agent after confirming", async () => {
    await agents().getByRole("button", { name: "Delete agent" }).click();
    const dialog = page.getByRole("alertdialog", { name: "Delete Build Bot?" });
    await dialog.getByRole("button", { name: "Delete agent" }).click();
    await agents().getByText("No agents yet. Invite one below - it registers itself.").waitFor();
    const { agents: left } = await journey.call(
      ADA,
      "GET",
      `/api/workspaces/${await workspaceId()}/agents`,
    );
    expect(left).toEqual([]);
    expect(journey.errors).toEqual([]);
  });
});
