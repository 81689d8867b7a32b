import { cleanup, fireEvent, render, screen, waitFor, within } from "@solidjs/testing-library";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../src/core/api/error";
import { SessionProvider } from "../../../src/core/auth/session-context";
import { initPrefs } from "../../../src/core/prefs";
import type { Project, Workspace } from "../../../src/core/records";
import { AppRoutes } from "../../../src/core/routes";
import { isProjectAddress, ProjectPage } from "../../../src/core/screens";
import { disconnect, enterLocal, writeConnections } from "../../../src/core/session";
import { navOpen } from "../../../src/core/shell/nav";
import { OtherConnections } from "../../../src/core/shell/OtherConnections";
import { groupProjects } from "../../../src/core/shell/Sidebar";

const mocks = vi.hoisted(() => ({
  api: {
    session: vi.fn(),
    logout: vi.fn(),
    listProjects: vi.fn(),
    createProject: vi.fn(),
    listAvailableRepos: vi.fn(),
    linkRepo: vi.fn(),
    adoptGithubIcon: vi.fn(),
    search: vi.fn(),
  },
}));
vi.mock("../../../src/core/api/facade", () => ({ api: mocks.api }));
// The project page opened after creating a project listens for realtime events; no stream here.
vi.mock("../../../src/core/events", () => ({ subscribe: () => () => {}, emitLocal: () => {} }));

const ws = (id: string, name: string): Workspace => ({
  id,
  name,
  slug: name.toLowerCase(),
  role: "owner",
  created_at: "",
});
const project = (id: string, workspace_id: string, name: string, extra: Partial<Project> = {}) =>
  ({
    id,
    workspace_id,
    key: name.slice(0, 3).toUpperCase(),
    name,
    description: "",
    icon: null,
    color: null,
    created_at: "",
    ...extra,
  }) satisfies Project;

const user = {
  id: "u1",
  email: "ada@example.com",
  name: "Ada Lovelace",
  avatar_url: null,
  created_at: "",
};
const team = ws("w1", "Team");
const side = ws("w2", "Side");

let fetchMock: ReturnType<typeof vi.fn>;

function open(path: string, workspaces: Workspace[], projects: Project[]) {
  mocks.api.session.mockResolvedValue({ user, workspaces });
  mocks.api.listProjects.mockResolvedValue({ projects });
  window.history.replaceState(null, "", path);
  return render(() => (
    <SessionProvider>
      <AppRoutes />
    </SessionProvider>
  ));
}

const here = () => window.location.pathname;
const sidebar = () => screen.getByRole("navigation", { name: "Main" });

// The account menu loads apart from the main script; its first transform here could outlast
// testing-library's waits on a loaded machine.
beforeAll(() => import("../../../src/core/shell/AccountMenu"));

beforeEach(() => {
  localStorage.clear();
  fetchMock = vi.fn(async () => new Response(null, { status: 404 }));
  vi.stubGlobal("fetch", fetchMock);
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.api.listAvailableRepos.mockRejectedValue(new ApiClientError(0, "needs a server"));
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("groupProjects", () => {
  it("keeps the session's workspace order, drops empty groups and unknown workspaces", () => {
    const list = [
      project("a", "w2", "Alpha"),
      project("b", "w1", "Beta"),
      project("c", "w9", "Gamma"),
      project("d", "w2", "Delta"),
    ];
    const groups = groupProjects([team, side, ws("w3", "Empty")], list);
    expect(groups.map((g) => [g.workspace.name, g.projects.map((p) => p.name)])).toEqual([
      ["Team", ["Beta"]],
      ["Side", ["Alpha", "Delta"]],
    ]);
  });
});

describe("application shell", () => {
  it("shows workspace headings only with more than one workspace", async () => {
    open(
      "/app",
      [team, side, ws("w3", "Empty")],
      [project("a", "w1", "Alpha"), project("b", "w2", "Beta")],
    );
    await within(await screen.findByRole("navigation", { name: "Main" })).findByText("Beta");
    const headings = [...document.querySelectorAll(".project-group-name")].map(
      (e) => e.textContent,
    );
    expect(headings).toEqual(["Team", "Side"]);
    cleanup();

    open("/app", [team], [project("a", "w1", "Alpha")]);
    await within(await screen.findByRole("navigation", { name: "Main" })).findByText("Alpha");
    expect(document.querySelectorAll(".project-group-name")).toHaveLength(0);
    expect(within(sidebar()).queryByText("local")).toBeNull();
  });

  it("shows the project overview as cards, and the empty texts without projects", async () => {
    open(
      "/app",
      [team],
      [
        project("a", "w1", "Alpha", { description: "First one", color: "#ff0000" }),
        project("b", "w1", "Beta"),
      ],
    );
    await screen.findByRole("heading", { name: "Projects" });
    const cards = [...document.querySelectorAll<HTMLAnchorElement>(".project-card")];
    expect(cards.map((c) => c.getAttribute("href"))).toEqual(["/app/p/a", "/app/p/b"]);
    expect(cards[0]?.querySelector(".project-card-key")?.textContent).toBe("ALP");
    expect(cards[0]?.textContent).toContain("First one");
    expect(cards[1]?.querySelector(".project-card-description")).toBeNull();
    cleanup();

    open("/app", [team], []);
    await vi.waitFor(() => expect(screen.getAllByText("No projects yet")).toHaveLength(2));
  });

  it("highlights the active project link, also on pages below it", async () => {
    open("/app/p/b/board", [team], [project("a", "w1", "Alpha"), project("b", "w1", "Beta")]);
    const beta = await within(await screen.findByRole("navigation", { name: "Main" })).findByText(
      "Beta",
    );
    expect(beta.closest("a")?.getAttribute("aria-current")).toBe("page");
    expect(
      within(sidebar()).getByText("Alpha").closest("a")?.getAttribute("aria-current"),
    ).toBeNull();
  });

  it("opens and closes the narrow-screen navigation with the button, Escape and the scrim", async () => {
    open("/app", [team], []);
    fireEvent.click(await screen.findByRole("button", { name: "Open navigation" }));
    expect(navOpen()).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(navOpen()).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Open navigation" }));
    fireEvent.click(screen.getByRole("button", { name: "Close navigation" }));
    expect(navOpen()).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Open navigation" }));
    fireEvent.click(within(sidebar()).getByText("Inbox"));
    expect(navOpen()).toBe(false);
  });

  it("closes the palette opened over the navigation first, one thing per Escape", async () => {
    open("/app", [team], []);
    fireEvent.click(await screen.findByRole("button", { name: "Open navigation" }));
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    const search = await screen.findByRole("dialog", { name: "Command palette" });
    fireEvent.keyDown(within(search).getByLabelText("Search"), { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Command palette" })).toBeNull();
    expect(navOpen()).toBe(true);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(navOpen()).toBe(false);
  });

  it("switches the theme from the header button", async () => {
    initPrefs();
    open("/app", [team], []);
    const button = await screen.findByRole("button", { name: "Toggle color theme" });
    const before = document.documentElement.classList.contains("dark");
    expect(button.getAttribute("title")).toBe(
      before ? "Switch to light mode" : "Switch to dark mode",
    );
    fireEvent.click(button);
    expect(document.documentElement.classList.contains("dark")).toBe(!before);
    expect(button.getAttribute("title")).toBe(
      before ? "Switch to dark mode" : "Switch to light mode",
    );
  });
});

describe("account menu", () => {
  // The page is idle only when a test says so, so that a test can show that the menu does not
  // load then, and the plain trigger drawn first is still there when the test presses it.
  let idle: (() => void)[] = [];
  beforeEach(() => {
    idle = [];
    Object.assign(window, {
      requestIdleCallback: (run: () => void) => idle.push(run),
      cancelIdleCallback: () => {},
    });
  });
  afterEach(() => {
    cleanup();
    Reflect.deleteProperty(window, "requestIdleCallback");
    Reflect.deleteProperty(window, "cancelIdleCallback");
  });

  // The menu's own trigger takes the place of the plain one drawn first, once its code is in.
  const accountTrigger = () => screen.getByRole("button", { name: "Account menu" });

  it("shows the user's initials and signs out to /login from the account menu", async () => {
    mocks.api.logout.mockResolvedValue(undefined);
    open("/app", [team], []);
    const trigger = await screen.findByRole("button", { name: "Account menu" });
    expect(trigger.textContent).toContain("AL");
    expect(trigger.getAttribute("aria-haspopup")).toBe("menu");
    expect(trigger.getAttribute("aria-expanded")).toBe("false");
    fireEvent.pointerDown(trigger, { button: 0, pointerType: "mouse" });
    fireEvent.click(trigger);
    await vi.waitFor(() => expect(accountTrigger().getAttribute("aria-expanded")).toBe("true"));
    const signOut = await screen.findByText("Sign out");
    expect(screen.getByText("ada@example.com")).toBeTruthy();
    fireEvent.pointerDown(signOut, { button: 0, pointerType: "mouse" });
    fireEvent.click(signOut);
    await vi.waitFor(() => expect(here()).toBe("/login"));
    expect(mocks.api.logout).toHaveBeenCalled();
  });
  it.each([
    ["ArrowDown", "Settings"],
    ["Enter", "Settings"],
    [" ", "Settings"],
    ["ArrowUp", "Sign out"],
  ])("opens the account menu from the keyboard before its code is in (%j)", async (key, item) => {
    open("/app", [team], []);
    const plain = await screen.findByRole("button", { name: "Account menu" });
    expect(plain.hasAttribute("data-scope")).toBe(false);
    plain.focus();
    fireEvent.keyDown(plain, { key });
    await vi.waitFor(() => expect(accountTrigger().getAttribute("aria-expanded")).toBe("true"));
    expect(accountTrigger()).not.toBe(plain);
    await vi.waitFor(() =>
      expect(screen.getByRole("menuitem", { name: item }).hasAttribute("data-highlighted")).toBe(
        true,
      ),
    );
    // The menu takes the focus a frame after it opens.
    await vi.waitFor(() =>
      expect(screen.getByRole("menu").contains(document.activeElement)).toBe(true),
    );
  });

  it("keeps the focus on the account menu's trigger when the menu takes the plain button's place", async () => {
    open("/app", [team], []);
    const plain = await screen.findByRole("button", { name: "Account menu" });
    plain.focus();
    await vi.waitFor(() => expect(accountTrigger().hasAttribute("data-scope")).toBe(true));
    expect(document.activeElement).toBe(accountTrigger());
    expect(accountTrigger().getAttribute("aria-expanded")).toBe("false");
  });

  it("loads the menu when the pointer comes over its trigger, not when the page is idle", async () => {
    open("/app", [team], []);
    const plain = await screen.findByRole("button", { name: "Account menu" });
    for (const run of idle.splice(0)) run();
    await new Promise((settled) => setTimeout(settled, 20));
    expect(accountTrigger().hasAttribute("data-scope")).toBe(false);
    fireEvent.pointerEnter(plain);
    await vi.waitFor(() => expect(accountTrigger().hasAttribute("data-scope")).toBe(true));
    expect(accountTrigger().getAttribute("aria-expanded")).toBe("false");
  });
});

describe("project page code", () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it.each([
    ["a pointer over", (link: Element) => fireEvent.pointerOver(link)],
    ["the focus on", (link: Element) => fireEvent.focusIn(link)],
  ])("loads once %s a link to a project, not before", async (_, headFor) => {
    const preload = vi.spyOn(ProjectPage, "preload").mockReturnValue(new Promise(() => {}));
    open("/app", [team], [project("a", "w1", "Alpha")]);
    const nav = await screen.findByRole("navigation", { name: "Main" });
    const link = await within(nav).findByRole("link", { name: /Alpha/ });
    fireEvent.pointerOver(within(nav).getByRole("link", { name: /Inbox/ }));
    fireEvent.focusIn(screen.getByRole("button", { name: "Account menu" }));
    expect(preload).not.toHaveBeenCalled();
    headFor(link);
    headFor(link);
    expect(preload).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["/app/p/a", true],
    ["/app/p/a/", true],
    ["/app/p/a?tab=issues", true],
    ["/app/p/a#top", true],
    ["/app/p/a/board", false],
    ["/app/p/a/i/7", false],
    ["/app/p/", false],
    ["/app/inbox", false],
    ["https://example.com/app/p/a", false],
  ])("tells a project page's address (%s: %s)", (href, expected) => {
    expect(isProjectAddress(href)).toBe(expected);
  });
});

describe("new-project form", () => {
  async function openForm(workspaces = [team], projects: Project[] = []) {
    open("/app", workspaces, projects);
    fireEvent.click(await screen.findByRole("button", { name: "New project" }));
    return {
      name: screen.getByLabelText("Project name") as HTMLInputElement,
      description: screen.getByLabelText("Description (optional)") as HTMLInputElement,
      key: screen.getByPlaceholderText("KEY") as HTMLInputElement,
    };
  }

  it("suggests the key from the name until the key is typed by hand", async () => {
    const f = await openForm();
    expect(document.activeElement).toBe(f.name);
    fireEvent.input(f.name, { target: { value: "My cool app" } });
    expect(f.key.value).toBe("MCA");
    fireEvent.input(f.name, { target: { value: "x" } });
    expect(f.key.value).toBe("XX");
    fireEvent.input(f.key, { target: { value: "abcdefgh" } });
    expect(f.key.value).toBe("ABCDEF");
    fireEvent.input(f.name, { target: { value: "Something else" } });
    expect(f.key.value).toBe("ABCDEF");
  });

  it("creates the project, lists it at once and goes to its page", async () => {
    mocks.api.createProject.mockImplementation(async (input) =>
      project("n1", "w1", input.name, input),
    );
    const f = await openForm();
    fireEvent.input(f.name, { target: { value: "  Garden planner  " } });
    fireEvent.input(f.description, { target: { value: "   " } });
    fireEvent.submit(f.name.form as HTMLFormElement);
    await vi.waitFor(() => expect(here()).toBe("/app/p/n1"));
    expect(mocks.api.createProject).toHaveBeenCalledWith({
      workspace_id: "w1",
      name: "Garden planner",
      key: "GP",
    });
    expect(within(sidebar()).getByText("Garden planner")).toBeTruthy();
    expect(screen.queryByLabelText("Project name")).toBeNull();
    expect(mocks.api.listProjects).toHaveBeenCalledTimes(1);
  });

  it("lists the new project even when the store answers with a list it changes in place", async () => {
    // The local store hands out its own array and appends to it when creating.
    const stored: Project[] = [];
    mocks.api.session.mockResolvedValue({ user, workspaces: [team] });
    mocks.api.listProjects.mockImplementation(async () => ({ projects: stored }));
    mocks.api.createProject.mockImplementation(async (input) => {
      const made = project("n3", "w1", input.name, input);
      stored.push(made);
      return made;
    });
    window.history.replaceState(null, "", "/app");
    render(() => (
      <SessionProvider>
        <AppRoutes />
      </SessionProvider>
    ));
    fireEvent.click(await screen.findByRole("button", { name: "New project" }));
    fireEvent.input(screen.getByLabelText("Project name"), { target: { value: "Shared list" } });
    fireEvent.submit(screen.getByLabelText("Project name").closest("form") as HTMLFormElement);
    await vi.waitFor(() => expect(here()).toBe("/app/p/n3"));
    expect(within(sidebar()).getByText("Shared list")).toBeTruthy();
  });

  it("keeps a project created while the list is still loading", async () => {
    let answer: (list: { projects: Project[] }) => void = () => {};
    mocks.api.session.mockResolvedValue({ user, workspaces: [team] });
    mocks.api.listProjects.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    mocks.api.createProject.mockImplementation(async (input) =>
      project("n4", "w1", input.name, input),
    );
    window.history.replaceState(null, "", "/app");
    render(() => (
      <SessionProvider>
        <AppRoutes />
      </SessionProvider>
    ));
    fireEvent.click(await screen.findByRole("button", { name: "New project" }));
    fireEvent.input(screen.getByLabelText("Project name"), { target: { value: "Early bird" } });
    fireEvent.submit(screen.getByLabelText("Project name").closest("form") as HTMLFormElement);
    await vi.waitFor(() => expect(here()).toBe("/app/p/n4"));
    // The list was read before the project existed.
    answer({ projects: [project("old", "w1", "Older one")] });
    await within(sidebar()).findByText("Older one");
    expect(within(sidebar()).getByText("Early bird")).toBeTruthy();
  });

  it("closes only the repository drop-down on Escape from a repository row", async () => {
    mocks.api.listAvailableRepos.mockReset();
    mocks.api.listAvailableRepos.mockResolvedValue({
      repos: [
        {
          id: "r1",
          owner: "acme",
          name: "site",
          full_name: "acme/site",
          default_branch: "main",
          url: "",
          installation_id: 1,
        },
      ],
    });
    const f = await openForm();
    fireEvent.input(f.name, { target: { value: "Typed" } });
    fireEvent.click(await screen.findByRole("button", { name: /Link GitHub repo/ }));
    fireEvent.keyDown(screen.getByRole("option", { name: /acme\/site/ }), { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect((screen.getByLabelText("Project name") as HTMLInputElement).value).toBe("Typed");
  });

  it("shows the failure's message, or the fallback, and keeps the form", async () => {
    mocks.api.createProject.mockRejectedValueOnce(new ApiClientError(409, "key WEB is taken"));
    mocks.api.createProject.mockRejectedValueOnce(new Error(""));
    const f = await openForm();
    fireEvent.input(f.name, { target: { value: "Web" } });
    fireEvent.submit(f.name.form as HTMLFormElement);
    expect(await screen.findByText("key WEB is taken")).toBeTruthy();
    fireEvent.submit(f.name.form as HTMLFormElement);
    expect(await screen.findByText("Could not create project")).toBeTruthy();
    expect(f.name.value).toBe("Web");
  });

  it("refuses without a workspace", async () => {
    const f = await openForm([]);
    fireEvent.input(f.name, { target: { value: "Web" } });
    fireEvent.submit(f.name.form as HTMLFormElement);
    expect(await screen.findByText("No workspace available")).toBeTruthy();
    expect(mocks.api.createProject).not.toHaveBeenCalled();
  });

  it("closes on Escape and on Cancel without saving", async () => {
    const f = await openForm();
    fireEvent.keyDown(f.name, { key: "Escape" });
    expect(screen.queryByLabelText("Project name")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "New project" }));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByLabelText("Project name")).toBeNull();
    expect(mocks.api.createProject).not.toHaveBeenCalled();
  });

  it("tells how to connect GitHub, or to install the app, when there are no repositories", async () => {
    await openForm();
    expect(await screen.findByText("Connect GitHub")).toBeTruthy();
    cleanup();
    mocks.api.listAvailableRepos.mockResolvedValue({ repos: [] });
    await openForm();
    expect(
      await screen.findByText(/GitHub connected — install the app on repositories from/),
    ).toBeTruthy();
  });

  it("shows no repository line on this device, where there is no source hosting", async () => {
    mocks.api.listAvailableRepos.mockResolvedValue({ repos: [] });
    enterLocal();
    try {
      mocks.api.createProject.mockImplementation(async (input) =>
        project("n3", "w1", input.name, input),
      );
      const f = await openForm();
      expect(screen.queryByText(/GitHub/)).toBeNull();
      expect(mocks.api.listAvailableRepos).not.toHaveBeenCalled();
      fireEvent.input(f.name, { target: { value: "Kitchen" } });
      fireEvent.submit(f.name.form as HTMLFormElement);
      await waitFor(() => expect(mocks.api.createProject).toHaveBeenCalledTimes(1));
    } finally {
      disconnect();
    }
  });

  it("fills name, key and description from a picked repository and links it after creating", async () => {
    const repo = {
      id: "r1",
      owner: "acme",
      name: "rocket-shop",
      full_name: "acme/rocket-shop",
      default_branch: "main",
      url: "",
      installation_id: 7,
      description: "Sells rockets",
    };
    mocks.api.listAvailableRepos.mockResolvedValue({ repos: [repo] });
    mocks.api.createProject.mockImplementation(async (input) =>
      project("n2", "w1", input.name, input),
    );
    mocks.api.linkRepo.mockResolvedValue(undefined);
    mocks.api.adoptGithubIcon.mockRejectedValue(new ApiClientError(400, "no icon"));
    const f = await openForm();
    fireEvent.click(await screen.findByText("Link GitHub repo (optional)"));
    fireEvent.click(await screen.findByText("acme/rocket-shop"));
    expect(f.name.value).toBe("rocket-shop");
    expect(f.key.value).toBe("RS");
    expect(f.description.value).toBe("Sells rockets");
    fireEvent.submit(f.name.form as HTMLFormElement);
    await vi.waitFor(() => expect(here()).toBe("/app/p/n2"));
    expect(mocks.api.createProject).toHaveBeenCalledWith({
      workspace_id: "w1",
      name: "rocket-shop",
      key: "RS",
      description: "Sells rockets",
    });
    expect(mocks.api.linkRepo).toHaveBeenCalledWith("n2", {
      installation_id: 7,
      owner: "acme",
      name: "rocket-shop",
      default_branch: "main",
    });
    expect(mocks.api.adoptGithubIcon).toHaveBeenCalledWith("n2");
  });
});

describe("projects on other saved connections", () => {
  it("lists the projects of a reachable server and nothing for an unreachable one", async () => {
    writeConnections([
      { id: "c1", url: "https://up.example", label: "up.example", token: "t1" },
      { id: "c2", url: "https://down.example", label: "down.example", token: "t2" },
    ]);
    fetchMock.mockImplementation(async (url: string) => {
      if (String(url).startsWith("https://up.example/api/projects")) {
        return Response.json({ projects: [project("x1", "wx", "Remote thing")] });
      }
      throw new TypeError("Failed to fetch");
    });
    render(() => <OtherConnections />);
    const button = await screen.findByTitle("Remote thing — on up.example");
    expect(button.textContent).toContain("up.example");
    expect(screen.queryByText("down.example")).toBeNull();
  });
});
