import { render } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../src/core/api/error";
import {
  type SessionContextValue,
  SessionProvider,
  useSession,
} from "../../../src/core/auth/session-context";
import { connections, isLocal } from "../../../src/core/session";

const mocks = vi.hoisted(() => ({
  api: { session: vi.fn(), logout: vi.fn() },
  clientFor: vi.fn(),
}));
vi.mock("../../../src/core/api/facade", () => ({ api: mocks.api }));
vi.mock("../../../src/core/auth/server-client", () => ({ clientFor: mocks.clientFor }));

const user = { id: "u1", email: "ada@example.com", name: "Ada", avatar_url: null, created_at: "" };
const workspace = {
  id: "w1",
  name: "Team",
  slug: "team",
  role: "owner",
  created_at: "",
} as const;

let fetchCalls: string[];

function mount(): SessionContextValue {
  let ctx!: SessionContextValue;
  function Probe() {
    ctx = useSession();
    return null;
  }
  render(() => (
    <SessionProvider>
      <Probe />
    </SessionProvider>
  ));
  return ctx;
}

const settled = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  localStorage.clear();
  fetchCalls = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => {
      fetchCalls.push(String(url));
      return new Response(null, { status: 204 });
    }),
  );
  mocks.api.session.mockReset().mockRejectedValue(new ApiClientError(401, "unauthorized"));
  mocks.api.logout.mockReset().mockResolvedValue(undefined);
  mocks.clientFor.mockReset();
});
afterEach(() => vi.unstubAllGlobals());

describe("session context", () => {
  it("treats a failed first check as signed out and ends loading", async () => {
    const session = mount();
    expect(session.loading()).toBe(true);
    await settled();
    expect(session.loading()).toBe(false);
    expect(session.user()).toBeUndefined();
    expect(session.workspaces()).toEqual([]);
  });

  it("signs in against the given server without trailing slashes and remembers it", async () => {
    const login = vi.fn().mockResolvedValue({ token: "t1", user, workspaces: [workspace] });
    mocks.clientFor.mockReturnValue({ login });
    const session = mount();
    await settled();
    mocks.api.session.mockClear();

    await session.login({ email: "ada@example.com", password: "pw" }, "https://tovra.example//");

    expect(mocks.clientFor).toHaveBeenCalledWith("https://tovra.example");
    expect(login).toHaveBeenCalledWith({ email: "ada@example.com", password: "pw" });
    expect(localStorage.getItem("tovra.serverUrl")).toBe("https://tovra.example");
    expect(localStorage.getItem("tovra.token")).toBe("t1");
    expect(connections().map((c) => [c.url, c.token])).toEqual([["https://tovra.example", "t1"]]);
    expect(fetchCalls).toEqual([
      "/~desktop-config?server_url=https%3A%2F%2Ftovra.example&offline=0",
    ]);
    // The answer is the session at once; no second check is made.
    expect(session.user()).toEqual(user);
    expect(session.session()?.token).toBe("t1");
    expect(mocks.api.session).not.toHaveBeenCalled();
  });

  it("signs in on the page's own origin when no address is given or stored", async () => {
    const register = vi.fn().mockResolvedValue({ token: "t2", user, workspaces: [] });
    mocks.clientFor.mockReturnValue({ register });
    const session = mount();
    await session.register({ name: "Ada", email: "ada@example.com", password: "pw" });
    expect(mocks.clientFor).toHaveBeenCalledWith("");
    expect(localStorage.getItem("tovra.token")).toBe("t2");
    expect(localStorage.getItem("tovra.connections")).toBeNull();
    expect(fetchCalls).toEqual([]);
  });

  it("passes a refused sign-in through unchanged and keeps the session empty", async () => {
    const refusal = new ApiClientError(401, "bad credentials");
    mocks.clientFor.mockReturnValue({ login: vi.fn().mockRejectedValue(refusal) });
    const session = mount();
    await expect(session.login({ email: "a@b.c", password: "x" })).rejects.toBe(refusal);
    expect(session.user()).toBeUndefined();
    expect(localStorage.getItem("tovra.token")).toBeNull();
  });

  it("does not let a late first check undo a sign-in made meanwhile", async () => {
    let answerCheck!: (v: unknown) => void;
    mocks.api.session.mockReturnValue(new Promise((r) => (answerCheck = r)));
    mocks.clientFor.mockReturnValue({
      login: vi.fn().mockResolvedValue({ token: "t1", user, workspaces: [] }),
    });
    const session = mount();
    await session.login({ email: "a@b.c", password: "x" });
    answerCheck(null);
    await settled();
    expect(session.user()).toEqual(user);
    expect(session.loading()).toBe(false);
  });

  it("enters local mode: flag on, token gone, desktop told, session checked again", async () => {
    localStorage.setItem("tovra.serverUrl", "https://tovra.example");
    localStorage.setItem("tovra.token", "old");
    const session = mount();
    await settled();
    mocks.api.session.mockResolvedValue({ user: { ...user, name: "You" }, workspaces: [] });
    await session.enterLocal();
    expect(isLocal()).toBe(true);
    expect(localStorage.getItem("tovra.token")).toBeNull();
    expect(localStorage.getItem("tovra.serverUrl")).toBe("https://tovra.example");
    expect(fetchCalls).toEqual(["/~desktop-config?server_url=&offline=1"]);
    expect(session.user()?.name).toBe("You");
  });

  it("signs out locally even when the server refuses, then reports the failure", async () => {
    localStorage.setItem("tovra.token", "t1");
    localStorage.setItem("tovra.local", "1");
    mocks.api.session.mockResolvedValue({ user, workspaces: [workspace] });
    const session = mount();
    await settled();
    expect(session.user()).toEqual(user);
    mocks.api.logout.mockRejectedValue(new Error("offline"));
    await expect(session.logout()).rejects.toThrow("offline");
    expect(session.user()).toBeUndefined();
    expect(localStorage.getItem("tovra.token")).toBeNull();
    expect(localStorage.getItem("tovra.local")).toBeNull();
  });

  it("adopts a token from browser sign-in and checks the session with it", async () => {
    const session = mount();
    await settled();
    mocks.api.session.mockImplementation(async () =>
      localStorage.getItem("tovra.token") === "bt" ? { user, workspaces: [] } : null,
    );
    await session.adoptToken("https://tovra.example/", "bt");
    expect(localStorage.getItem("tovra.serverUrl")).toBe("https://tovra.example");
    expect(connections().some((c) => c.url === "https://tovra.example" && c.token === "bt")).toBe(
      true,
    );
    expect(session.user()).toEqual(user);
  });

  it("refuses to be read outside its provider", () => {
    function Orphan() {
      useSession();
      return null;
    }
    expect(() => render(() => <Orphan />)).toThrow(
      "useSession must be used within <SessionProvider>",
    );
  });
});
