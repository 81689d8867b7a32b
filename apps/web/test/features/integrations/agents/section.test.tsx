import { cleanup, fireEvent, render, screen, within } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Agent, AgentToken } from "../../../../src/core/records";
import { AgentsSection } from "../../../../src/features/integrations/agents/AgentsSection";

const mocks = vi.hoisted(() => ({
  api: {
    listAgents: vi.fn(),
    listAgentInvites: vi.fn(),
    listProjects: vi.fn(),
    getAgent: vi.fn(),
    updateAgent: vi.fn(),
    mintAgentToken: vi.fn(),
    createAgentInvite: vi.fn(),
  },
}));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));

const agent = (id: string, fields: Partial<Agent> = {}): Agent => ({
  id,
  name: `Bot ${id}`,
  slug: `bot-${id}`,
  avatar_url: null,
  last_seen_at: null,
  review_mode: "notify",
  grant_all: false,
  grant_scopes: [],
  grants: [
    { project_id: "p1", project_key: "WEB", project_name: "Website", scopes: ["project:read"] },
  ],
  ...fields,
});
const token: AgentToken = { id: "t1", name: "default", last_used_at: null, expires_at: null };
const workspace = { id: "w1", name: "Acme", slug: "acme", role: "owner" as const, created_at: "" };

function open(canManage: boolean) {
  return render(() => <AgentsSection workspace={workspace} canManage={canManage} />);
}

async function expand(name: string) {
  fireEvent.click(await screen.findByRole("button", { name: `Expand ${name}` }));
  return screen.findByRole("heading", { name: "MCP tokens" });
}

beforeEach(() => {
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.api.listAgents.mockResolvedValue({
    agents: [agent("a", { review_mode: "gate", grant_all: true }), agent("b")],
  });
  mocks.api.listAgentInvites.mockResolvedValue({ invites: [] });
  mocks.api.listProjects.mockResolvedValue({
    projects: [
      { id: "p1", name: "Website" },
      { id: "p2", name: "Docs" },
    ],
  });
  mocks.api.getAgent.mockImplementation(async (id: string) => ({
    agent: agent(id),
    tokens: [token],
  }));
});
afterEach(cleanup);

describe("agents list", () => {
  it("shows badges, the never-used line and links to the agent page", async () => {
    open(true);
    const link = await screen.findByRole("link", { name: "Bot a" });
    expect(link.getAttribute("href")).toBe("/app/ag/a");
    expect(link.getAttribute("title")).toBe("Open Bot a's details");
    const rows = screen.getAllByRole("listitem");
    expect(within(rows[0] as HTMLElement).getByText("all projects")).toBeTruthy();
    expect(within(rows[0] as HTMLElement).getByText("review-gated")).toBeTruthy();
    expect(within(rows[1] as HTMLElement).queryByText("review-gated")).toBeNull();
    expect(screen.getAllByText("never used")).toHaveLength(2);
  });

  it.each([
    [
      "empty",
      () => Promise.resolve({ agents: [] }),
      "No agents yet. Invite one below - it registers itself.",
    ],
    ["failing", () => Promise.reject(new Error("down")), "Could not load agents"],
  ])("says so when the list is %s", async (_what, answer, text) => {
    mocks.api.listAgents.mockImplementation(answer);
    open(true);
    await screen.findByText(text);
  });
});

describe("a member who may not manage", () => {
  it("reads grants and tokens but finds no control that changes something", async () => {
    open(false);
    await expand("Bot b");
    expect(screen.getByText("Website")).toBeTruthy();
    expect(screen.getByText("unused · never expires")).toBeTruthy();
    expect(
      (screen.getByRole("combobox", { name: "Review mode" }) as HTMLSelectElement).disabled,
    ).toBe(true);
    for (const name of ["Grant", "revoke", "Mint", "Delete agent", "Invite agent"]) {
      expect(screen.queryByRole("button", { name })).toBeNull();
    }
    expect(screen.queryByRole("heading", { name: "Logo" })).toBeNull();
    expect(mocks.api.listAgentInvites).not.toHaveBeenCalled();
  });
});

describe("a manager", () => {
  it("shows a minted token once, in its own agent's details only", async () => {
    mocks.api.mintAgentToken.mockResolvedValue({ ...token, id: "t2", token: "tva_secret" });
    const view = open(true);
    await expand("Bot a");
    fireEvent.input(screen.getByRole("textbox", { name: "Token name" }), {
      target: { value: "ci" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Mint" }));
    await screen.findByText("tva_secret");
    expect(mocks.api.mintAgentToken).toHaveBeenCalledWith("a", { name: "ci" });
    expect((screen.getByRole("textbox", { name: "Token name" }) as HTMLInputElement).value).toBe(
      "",
    );

    await expand("Bot b");
    expect(screen.queryByText("tva_secret")).toBeNull();
    await expand("Bot a");
    expect(screen.getByText("tva_secret")).toBeTruthy();

    view.unmount();
    open(true);
    await expand("Bot a");
    expect(screen.queryByText("tva_secret")).toBeNull();
  });

  it("shows the failure of a change under the agent", async () => {
    mocks.api.updateAgent
      .mockRejectedValueOnce(new Error(""))
      .mockRejectedValueOnce(new Error("nope"));
    open(true);
    await expand("Bot b");
    const select = screen.getByRole("combobox", { name: "Review mode" });
    fireEvent.change(select, { target: { value: "gate" } });
    expect((await screen.findByRole("alert")).textContent).toBe("Something went wrong");
    fireEvent.click(
      screen.getByRole("button", { name: "Grant every project, including future ones" }),
    );
    await screen.findByText("nope");
  });

  it("keeps Create invite disabled until a project is checked, then shows the new invite's prompt", async () => {
    mocks.api.createAgentInvite.mockResolvedValue({
      id: "i1",
      token: "tvi_once",
      project_ids: ["p2"],
      scopes: ["project:read"],
      expires_at: new Date(Date.now() + 2 * 3600_000 + 60_000).toISOString(),
    });
    open(true);
    fireEvent.click(await screen.findByRole("button", { name: "Invite agent" }));
    const form = screen.getByRole("form", { name: "Invite agent" });
    const create = within(form).getByRole("button", { name: "Create invite" }) as HTMLButtonElement;
    expect(create.disabled).toBe(false);
    fireEvent.click(within(form).getByRole("radio", { name: "Only the projects checked below" }));
    expect(create.disabled).toBe(true);
    fireEvent.click(await within(form).findByRole("checkbox", { name: "Docs" }));
    expect(create.disabled).toBe(false);
    fireEvent.submit(form);
    const box = await screen.findByRole("region", { name: "New invite" });
    expect(mocks.api.createAgentInvite).toHaveBeenCalledWith("w1", { project_ids: ["p2"] });
    expect(within(box).getAllByText(/expires in 2h/).length).toBeGreaterThan(0);
    const prompt = within(box).getByRole("textbox", {
      name: "Invite prompt",
    }) as HTMLTextAreaElement;
    expect(prompt.value).toContain("tvi_once");
    expect(screen.queryByRole("form", { name: "Invite agent" })).toBeNull();
  });
});
