import { cleanup, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../src/core/api/error";
import { SessionProvider } from "../../src/core/auth/session-context";
import { AppRoutes } from "../../src/core/routes";
import * as screens from "../../src/core/screens";

const mocks = vi.hoisted(() => ({
  api: {
    session: vi.fn(),
    logout: vi.fn(),
    listProjects: vi.fn(),
    issueByKey: vi.fn(),
    search: vi.fn(),
  },
}));
vi.mock("../../src/core/api/facade", () => ({ api: mocks.api }));
// Pages reached here subscribe to the event stream, which happy-dom does not have.
vi.mock("../../src/core/events", () => import("../support/fake-events"));
// The project page has its own tests; here it only shows which project the address names.
vi.mock("../../src/features/work/project/ProjectPage", async () => {
  const { useParams } = await import("@solidjs/router");
  return {
    ProjectPage: () => <p>Project page of {useParams().projectId}</p>,
  };
});

const user = { id: "u1", email: "ada@example.com", name: "Ada", avatar_url: null, created_at: "" };
const signedIn = () => mocks.api.session.mockResolvedValue({ user, workspaces: [] });
const signedOut = () => mocks.api.session.mockRejectedValue(new ApiClientError(401, "no"));

function open(path: string) {
  window.history.replaceState(null, "", path);
  return render(() => (
    <SessionProvider>
      <AppRoutes />
    </SessionProvider>
  ));
}

const here = () => window.location.pathname + window.location.search;
const until = (check: () => boolean) => vi.waitFor(() => expect(check()).toBe(true));

// A screen's code loads at its first opening; here that means transforming a cold module graph,
// which can outlast the waits below on a loaded machine. Load it once up front.
beforeAll(async () => {
  const { ForgotPage, IssueByKeyPage, LoginPage, ProjectPage, RegisterPage, SettingsPage } =
    screens;
  const opened = [ForgotPage, IssueByKeyPage, LoginPage, ProjectPage, RegisterPage, SettingsPage];
  await Promise.all(opened.map((page) => page.preload()));
});

beforeEach(() => {
  localStorage.clear();
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response(null, { status: 404 })),
  );
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.api.listProjects.mockResolvedValue({ projects: [] });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("routes and guards", () => {
  it("shows the loading indicator while the session check runs", async () => {
    mocks.api.session.mockReturnValue(new Promise(() => {}));
    open("/app");
    expect(screen.getByRole("status", { name: "Loading" })).toBeTruthy();
  });

  it("sends / to /app by replacing the history entry", async () => {
    signedIn();
    const push = vi.spyOn(window.history, "pushState");
    const lengthBefore = window.history.length;
    open("/");
    await until(() => here() === "/app");
    expect(push).not.toHaveBeenCalled();
    expect(window.history.length).toBe(lengthBefore);
    push.mockRestore();
  });

  it("sends a signed-out visitor of /app/settings to /login without next", async () => {
    signedOut();
    open("/app/settings");
    await until(() => here() === "/login");
    await screen.findByRole("heading", { name: "Sign in" });
  });

  it.each([
    ["/login?next=%2Fconnect%3Fcode%3Dabcd1234", "/connect?code=abcd1234"],
    ["/login?next=%2Fapp%2Fsettings", "/app/settings"],
    ["/register?next=%2F%2Fevil.example", "/app"],
    ["/login?next=https%3A%2F%2Fevil.example", "/app"],
    ["/forgot", "/app"],
  ])("moves a signed-in visitor of %s on to %s", async (path, target) => {
    signedIn();
    open(path);
    await until(() => here() === target);
  });

  it("renders nothing for an unknown path", async () => {
    signedIn();
    const { container } = open("/nothing");
    await new Promise((r) => setTimeout(r, 10));
    expect(container.innerHTML).toBe("");
    expect(here()).toBe("/nothing");
  });

  it.each([
    ["/app/p/%zz", "/app/p/%25zz", "Project page of %25zz"],
    [
      "/app/p/%E0%A4%A?view=issues",
      "/app/p/%25E0%25A4%25A?view=issues",
      "Project page of %25E0%25A4%25A",
    ],
  ])(
    "opens %s, whose escapes are malformed, as %s without an error",
    async (path, repaired, text) => {
      signedIn();
      const failures: unknown[] = [];
      const onError = (event: PromiseRejectionEvent | ErrorEvent) =>
        failures.push("reason" in event ? event.reason : event.error);
      window.addEventListener("unhandledrejection", onError);
      window.addEventListener("error", onError);
      try {
        open(path);
        await screen.findByText(text);
        expect(here()).toBe(repaired);
        // The shell's links are drawn, so each compared itself with the address.
        expect(screen.getByRole("button", { name: "Account menu" })).toBeTruthy();
        expect(failures).toEqual([]);
      } finally {
        window.removeEventListener("unhandledrejection", onError);
        window.removeEventListener("error", onError);
      }
    },
  );

  it("follows a link in the page whose escapes are malformed to the page it names", async () => {
    signedIn();
    open("/app/settings");
    await screen.findByRole("heading", { name: "Settings" });
    const link = document.createElement("a");
    link.href = "/app/p/abc%zz";
    link.textContent = "a link in a message";
    document.body.append(link);
    try {
      link.click();
      await screen.findByText("Project page of abc%25zz");
      expect(here()).toBe("/app/p/abc%25zz");
    } finally {
      link.remove();
    }
  });

  it("mounts the placeholder pages and the settings' appearance rows inside the shell", async () => {
    signedIn();
    open("/app/settings");
    await screen.findByRole("heading", { name: "Settings" });
    expect(screen.getByRole("group", { name: "Clock format" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Account menu" })).toBeTruthy();
  });
});

describe("issue-by-key redirect", () => {
  it("asks for the key in the project and goes to the issue page", async () => {
    signedIn();
    mocks.api.issueByKey.mockResolvedValue({ id: "i-42", key: "WEB-7" });
    open("/app/p/p-1/k/WEB-7");
    await until(() => here() === "/app/p/p-1/i/i-42");
    expect(mocks.api.issueByKey).toHaveBeenCalledWith("p-1", "WEB-7");
  });

  it("says so when there is no such issue", async () => {
    signedIn();
    mocks.api.issueByKey.mockRejectedValue(new ApiClientError(404, "not found"));
    open("/app/p/p-1/k/WEB-99");
    await screen.findByText("No issue WEB-99 in this project");
    expect(here()).toBe("/app/p/p-1/k/WEB-99");
  });

  it.each([
    ["/app/p/p-1/k/WEB%201", "WEB 1"],
    ["/app/p/p-1/k/W%2FB-2", "W/B-2"],
  ])("asks once decoded for the key in %s and names it so when missing", async (path, key) => {
    signedIn();
    mocks.api.issueByKey.mockRejectedValue(new ApiClientError(404, "not found"));
    open(path);
    await screen.findByText(`No issue ${key} in this project`);
    expect(mocks.api.issueByKey).toHaveBeenCalledWith("p-1", key);
  });
});
