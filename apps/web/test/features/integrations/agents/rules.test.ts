import { describe, expect, it } from "vitest";
import {
  futureRelativeTime,
  inviteBody,
  invitePrompt,
  isOpenInvite,
} from "../../../../src/features/integrations/agents/rules";
import {
  type AgentScope,
  DEFAULT_INVITE_SCOPES,
} from "../../../../src/features/integrations/agents/scopes";

const NOW = new Date("2030-01-01T12:00:00.000Z");
const at = (ms: number) => new Date(NOW.getTime() + ms).toISOString();
const MINUTE = 60_000;

describe("invite body", () => {
  const defaults = [...DEFAULT_INVITE_SCOPES];
  it.each([
    ["all projects with the default scopes", "all", [], defaults, {}],
    ["the default scopes in another order", "all", [], [...defaults].reverse(), {}],
    [
      "one default scope unchecked",
      "all",
      [],
      defaults.filter((s) => s !== "issue:write"),
      { scopes: defaults.filter((s) => s !== "issue:write") },
    ],
    [
      "file:read added",
      "all",
      [],
      [...defaults, "file:read"],
      { scopes: [...defaults, "file:read"] },
    ],
    ["picked projects", "some", ["p1", "p2"], defaults, { project_ids: ["p1", "p2"] }],
  ] as const)("%s", (_what, choice, projects, scopes, expected) => {
    const body = inviteBody(choice, projects, scopes as readonly AgentScope[]);
    expect(body).toEqual(expected);
    expect(body.scopes?.length ?? 0).toBe("scopes" in expected ? expected.scopes.length : 0);
  });
});

describe("future relative time", () => {
  it.each([
    [30_000, "in 1m"],
    [59 * MINUTE + 59_000, "in 59m"],
    [60 * MINUTE, "in 1h"],
    [23 * 60 * MINUTE + 59 * MINUTE, "in 23h"],
    [24 * 60 * MINUTE, "in 1d"],
    [3 * 24 * 60 * MINUTE + 5 * 60 * MINUTE, "in 3d"],
    [0, "now"],
    [-5 * MINUTE, "now"],
  ])("%i ms ahead reads %s", (ms, text) => {
    expect(futureRelativeTime(at(ms), NOW)).toBe(text);
  });
});

describe("open invites", () => {
  it.each([
    [{ expires_at: at(MINUTE), used_by: null }, true],
    [{ expires_at: at(MINUTE), used_by: "agent-1" }, false],
    [{ expires_at: at(-MINUTE) }, false],
  ])("%o is open: %s", (fields, open) => {
    expect(isOpenInvite({ id: "i", project_ids: [], scopes: [], ...fields }, NOW)).toBe(open);
  });
});

describe("invite prompt", () => {
  const base = "https://tovra.example.com";

  it("holds the introduction, the redeem call, the MCP setup, the scopes and the avatar hint in order", () => {
    const prompt = invitePrompt(base, {
      token: "tvi_secret",
      scopes: ["project:read", "message:read"],
      project_ids: [],
    });
    const order = [
      base,
      `curl -X POST ${base}/api/agent-invites/redeem`,
      '"token":"tvi_secret"',
      '"review_mode":"notify"',
      "shown exactly once",
      '"mcpServers"',
      `"url": "${base}/mcp"`,
      '"Authorization": "Bearer ',
      `TOVRA_URL=${base}`,
      "tovra-cli redeem tvi_secret --name",
      "tovra-cli projects",
      "Your scopes: project:read, message:read on every project in this workspace (including ones created later)",
      "set_avatar",
    ];
    const positions = order.map((part) => prompt.indexOf(part));
    expect(positions.every((p) => p >= 0)).toBe(true);
    expect([...positions].sort((a, b) => a - b)).toEqual(positions);
    expect(prompt).toContain('"Content-Type: application/json"');
  });

  it("counts named projects", () => {
    const prompt = invitePrompt(base, {
      token: "t",
      scopes: ["project:read"],
      project_ids: ["a", "b"],
    });
    expect(prompt).toContain("Your scopes: project:read on 2 project(s)");
  });
});
