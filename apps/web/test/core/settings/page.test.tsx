import { cleanup, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Role } from "../../../src/core/records";

const mocks = vi.hoisted(() => ({
  api: {
    session: vi.fn(),
    listWorkspaceMembers: vi.fn(),
  },
}));
vi.mock("../../../src/core/api/facade", () => ({ api: mocks.api }));

const user = { id: "u1", email: "ada@example.com", name: "Ada", avatar_url: null, created_at: "" };
const workspace = (role: Role) => ({
  id: "w1",
  name: "Acme",
  slug: "acme",
  role,
  created_at: "",
});

// The local flag is read once when the session module loads, so each case loads the page anew.
async function open(options: { local: boolean; workspaces: ReturnType<typeof workspace>[] }) {
  localStorage.clear();
  if (options.local) localStorage.setItem("tovra.local", "1");
  else localStorage.setItem("tovra.token", "t");
  mocks.api.session.mockResolvedValue({ user, workspaces: options.workspaces });
  vi.resetModules();
  const { SessionProvider } = await import("../../../src/core/auth/session-context");
  const { SettingsPage } = await import("../../../src/core/settings/SettingsPage");
  return render(() => (
    <SessionProvider>
      <SettingsPage />
    </SessionProvider>
  ));
}

const headings = () => screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent);

beforeEach(() => {
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.api.listWorkspaceMembers.mockResolvedValue({ members: [] });
});
afterEach(cleanup);

describe("settings page sections", () => {
  it.each([
    {
      mode: "local, with its one workspace",
      local: true,
      workspaces: [workspace("owner")],
      expected: ["Connection", "Appearance", "Account", "Workspace"],
    },
    {
      mode: "server, with a workspace",
      local: false,
      workspaces: [workspace("member")],
      expected: [
        "Connection",
        "Appearance",
        "Notifications",
        "Account",
        "Workspace",
        "Agents",
        "GitHub",
      ],
    },
    {
      mode: "server, without a workspace",
      local: false,
      workspaces: [],
      expected: ["Connection", "Appearance", "Notifications", "Account", "Workspace"],
    },
  ])("in $mode shows exactly its sections in order", async ({ local, workspaces, expected }) => {
    await open({ local, workspaces });
    await vi.waitFor(() => expect(headings()).toEqual(expected));
  });
});
