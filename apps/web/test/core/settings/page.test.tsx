import { cleanup, fireEvent, render, screen, within } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../src/core/api/error";
import { SessionProvider } from "../../../src/core/auth/session-context";
import type { Role, User } from "../../../src/core/records";
import * as record from "../../../src/core/session";
import { SettingsPage } from "../../../src/core/settings/SettingsPage";
import { installFakeFetch, json } from "../fake-fetch";

const mocks = vi.hoisted(() => ({
  api: {
    session: vi.fn(),
    listWorkspaceMembers: vi.fn(),
    updateMe: vi.fn(),
    changePassword: vi.fn(),
    inviteToWorkspace: vi.fn(),
    uploadWorkspaceIcon: vi.fn(),
    uploadAvatar: vi.fn(),
    listAgents: vi.fn(),
    listProjects: vi.fn(),
    getGitHubApp: vi.fn(),
  },
}));
vi.mock("../../../src/core/api/facade", () => ({ api: mocks.api }));

const user: User = {
  id: "u1",
  email: "ada@example.com",
  name: "Ada",
  avatar_url: null,
  created_at: "",
};
const workspace = (role: Role) => ({
  id: "w1",
  name: "Acme",
  slug: "acme",
  role,
  created_at: "",
});

function open(options: {
  local: boolean;
  workspaces: ReturnType<typeof workspace>[];
  storage?: Record<string, string>;
}) {
  localStorage.clear();
  if (options.local) record.enterLocal();
  else record.connect("", "t");
  for (const [key, value] of Object.entries(options.storage ?? {}))
    localStorage.setItem(key, value);
  record.writeConnections(record.loadConnections());
  mocks.api.session.mockResolvedValue({ user, workspaces: options.workspaces });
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
  mocks.api.listAgents.mockResolvedValue({ agents: [] });
  mocks.api.listProjects.mockResolvedValue({ projects: [] });
  // A server without the source-hosting integration: the section says so and the page stands.
  mocks.api.getGitHubApp.mockRejectedValue(new Error("not available"));
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const section = (name: string) => screen.getByRole("region", { name });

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
    open({ local, workspaces });
    await vi.waitFor(() => expect(headings()).toEqual(expected));
  });
});

describe("settings page in local mode", () => {
  it("offers the connect form and only the avatar part of the account", async () => {
    open({ local: true, workspaces: [workspace("owner")] });
    await screen.findByText("This device (local)");
    const connection = section("Connection");
    expect(within(connection).getByRole("button", { name: "Connect & sign in" })).toBeTruthy();
    expect(within(connection).queryByText("Saved servers")).toBeNull();
    const account = section("Account");
    expect(within(account).getByText("Set avatar")).toBeTruthy();
    expect(within(account).queryByText("Name color")).toBeNull();
    expect(within(account).queryByRole("button", { name: "Change password" })).toBeNull();
    expect(within(account).queryByRole("textbox", { name: "Image URL" })).toBeNull();
  });
});

describe("connection section on a server", () => {
  const saved = (url: string, label: string, token: string) => ({ id: label, url, label, token });

  it("lists saved servers with Switch only for the inactive one and forgets at once", async () => {
    open({
      local: false,
      workspaces: [],
      storage: {
        "tovra.serverUrl": "https://one.example",
        "tovra.connections": JSON.stringify([
          saved("https://one.example", "one.example", "a"),
          saved("https://two.example", "two.example", "b"),
        ]),
      },
    });
    const [active, other] = (await screen.findAllByRole("listitem")) as [HTMLElement, HTMLElement];
    expect(within(active).getByText("active")).toBeTruthy();
    expect(within(active).queryByRole("button", { name: "Switch" })).toBeNull();
    expect(within(other).getByRole("button", { name: "Switch" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Forget two.example" }));
    expect(screen.getAllByRole("listitem")).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem("tovra.connections") ?? "")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Forget one.example" }));
    expect(
      screen.getByText("No saved servers — signing in on another origin saves it here."),
    ).toBeTruthy();
  });

  async function addServer(answer: Response) {
    const fetch = installFakeFetch(() => answer);
    open({ local: false, workspaces: [] });
    fireEvent.click(await screen.findByRole("button", { name: "Add server" }));
    const form = screen.getByRole("form", { name: "Add server" });
    const fill = (label: string, value: string) =>
      fireEvent.input(within(form).getByLabelText(label), { target: { value } });
    fill("Server URL", "https://two.example//");
    fill("Account email", "ada@example.com");
    fill("Account password", "pw");
    fireEvent.submit(form);
    return fetch;
  }

  it("saves a further server without changing the current one", async () => {
    const fetch = await addServer(json({ token: "two-token", user, workspaces: [] }));
    await screen.findByText("two.example");
    expect(fetch.seen[0]?.url).toBe("https://two.example/api/auth/login");
    expect(localStorage.getItem("tovra.token")).toBe("t");
    expect(JSON.parse(localStorage.getItem("tovra.connections") ?? "")).toMatchObject([
      { url: "https://two.example", label: "two.example", token: "two-token" },
    ]);
    expect(screen.queryByRole("form", { name: "Add server" })).toBeNull();
  });

  it.each([
    ["an answer without a token", json({ user }), "server did not return a token"],
    [
      "a refused sign-in",
      json({ error: { message: "Invalid email or password" } }, 401),
      "Invalid email or password",
    ],
  ])("shows %s on the section's error line", async (_what, answer, text) => {
    await addServer(answer);
    const alert = await within(section("Connection")).findByRole("alert");
    expect(alert.textContent).toBe(text);
    expect(record.connections()).toEqual([]);
  });
});

describe("account and workspace sections on a server", () => {
  it("sets and clears the name colour, showing the palette default after clearing", async () => {
    open({ local: false, workspaces: [workspace("owner")] });
    await screen.findByText("palette default");
    mocks.api.updateMe.mockResolvedValue({});
    mocks.api.session.mockResolvedValue({
      user: { ...user, name_color: "#ef4444" },
      workspaces: [workspace("owner")],
    });
    fireEvent.click(screen.getByRole("button", { name: "Chat name color" }));
    fireEvent.click(screen.getByRole("button", { name: /#ef4444/i }));
    await screen.findByText("#ef4444");
    expect(mocks.api.updateMe).toHaveBeenLastCalledWith({ name_color: "#ef4444" });

    mocks.api.session.mockResolvedValue({ user, workspaces: [workspace("owner")] });
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    await screen.findByText("palette default");
    expect(mocks.api.updateMe).toHaveBeenLastCalledWith({ name_color: "" });
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
  });

  it.each([
    [new ApiClientError(401, "unauthorised"), "Current password is incorrect"],
    [new ApiClientError(400, "new_password must not be empty"), "new_password must not be empty"],
    [new Error(""), "Could not update password"],
  ])("turns a failed password change into its text (%s)", async (failure, text) => {
    open({ local: false, workspaces: [] });
    mocks.api.changePassword.mockRejectedValue(failure);
    const form = await screen.findByRole("form", { name: "Change password" });
    fireEvent.submit(form);
    expect((await within(form).findByRole("alert")).textContent).toBe(text);
  });

  it("keeps the address of an unknown invitee and names the problem", async () => {
    open({ local: false, workspaces: [workspace("admin")] });
    mocks.api.inviteToWorkspace.mockRejectedValue(new ApiClientError(404, "not found"));
    const form = await screen.findByRole("form", { name: "Invite a member" });
    const email = within(form).getByLabelText("Invite email") as HTMLInputElement;
    fireEvent.input(email, { target: { value: "nobody@example.com" } });
    fireEvent.submit(form);
    expect((await within(form).findByRole("alert")).textContent).toBe(
      "No account exists for that email",
    );
    expect(email.value).toBe("nobody@example.com");
    expect(mocks.api.inviteToWorkspace).toHaveBeenCalledWith("w1", {
      email: "nobody@example.com",
      role: "member",
    });
  });

  it("shows a failed workspace icon upload in the Account section", async () => {
    open({ local: false, workspaces: [workspace("owner")] });
    mocks.api.uploadWorkspaceIcon.mockRejectedValue(new Error("File too large"));
    const chooser = (await screen.findByText("Set icon")).querySelector(
      "input",
    ) as HTMLInputElement;
    const file = new File(["x"], "icon.png", { type: "image/png" });
    fireEvent.change(chooser, { target: { files: [file] } });
    expect((await within(section("Account")).findByRole("alert")).textContent).toBe(
      "File too large",
    );
  });

  it("hides the invite form and icon chooser from a member", async () => {
    open({ local: false, workspaces: [workspace("member")] });
    await screen.findByText("acme · member");
    expect(screen.queryByRole("form", { name: "Invite a member" })).toBeNull();
    expect(screen.queryByText("Set icon")).toBeNull();
  });
});
