import { createRoot } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  BROWSER_SIGN_IN_TEXTS,
  type BrowserSignInDeps,
  createBrowserSignIn,
} from "../../../src/core/auth/browser-sign-in";

function setup(overrides: Partial<BrowserSignInDeps> = {}) {
  const client = {
    browserAuthStart: vi.fn(async () => ({ code: "code/1 2" })),
    browserAuthPoll: vi.fn(
      async (): Promise<{ status?: string; token?: string }> => ({
        status: "pending",
      }),
    ),
  };
  const deps = {
    fieldServer: () => "",
    storedServer: () => "",
    desktopServer: () => "",
    isDesktop: () => true,
    readDesktopServer: vi.fn(async () => ""),
    pageOrigin: () => "http://page.example",
    clientFor: vi.fn(() => client),
    openExternal: vi.fn(async (_url: string) => true),
    adoptToken: vi.fn(async () => {}),
    showServerField: vi.fn(),
    ...overrides,
  };
  let dispose!: () => void;
  const flow = createRoot((d) => {
    dispose = d;
    return createBrowserSignIn(deps);
  });
  return { flow, deps, client, dispose };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("browser sign-in", () => {
  it.each([
    ["the server field", { fieldServer: () => "https://field.example//" }, "https://field.example"],
    [
      "the stored address",
      { storedServer: () => "https://stored.example" },
      "https://stored.example",
    ],
    [
      "the desktop's address",
      { desktopServer: () => "https://shell.example" },
      "https://shell.example",
    ],
    ["the page outside the desktop", { isDesktop: () => false }, "http://page.example"],
  ])("uses %s as the server", async (_what, overrides, server) => {
    const { flow, deps } = setup(overrides);
    await flow.start();
    expect(deps.clientFor).toHaveBeenCalledWith(server);
    expect(deps.openExternal).toHaveBeenCalledWith(`${server}/connect?code=code%2F1%202`);
  });

  it("reads the desktop's address once more, and asks for a URL when there is none", async () => {
    const { flow, deps } = setup({
      readDesktopServer: vi.fn().mockResolvedValueOnce("https://late.example/"),
    });
    await flow.start();
    expect(deps.clientFor).toHaveBeenCalledWith("https://late.example");
    flow.cancel();

    const bare = setup();
    await bare.flow.start();
    expect(bare.deps.clientFor).not.toHaveBeenCalled();
    expect(bare.deps.showServerField).toHaveBeenCalled();
    expect(bare.flow.error()).toBe(BROWSER_SIGN_IN_TEXTS.noServer);
    expect(bare.flow.waiting()).toBe(false);
  });

  it.each([
    [
      "an unreachable server",
      (s: ReturnType<typeof setup>) => s.client.browserAuthStart.mockRejectedValue(new TypeError()),
      BROWSER_SIGN_IN_TEXTS.unreachable,
    ],
    [
      "a browser that does not open",
      (s: ReturnType<typeof setup>) => vi.mocked(s.deps.openExternal).mockResolvedValue(false),
      BROWSER_SIGN_IN_TEXTS.noBrowser,
    ],
  ])("stops with a message on %s", async (_what, arrange, text) => {
    const s = setup({ storedServer: () => "https://s.example" });
    arrange(s);
    await s.flow.start();
    expect(s.flow.error()).toBe(text);
    expect(s.flow.waiting()).toBe(false);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(s.client.browserAuthPoll).not.toHaveBeenCalled();
  });

  it("polls every 2 s until approved, then adopts the token once", async () => {
    const { flow, deps, client } = setup({ storedServer: () => "https://s.example" });
    await flow.start();
    expect(flow.waiting()).toBe(true);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(client.browserAuthPoll).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(client.browserAuthPoll).toHaveBeenCalledWith("code/1 2");
    await vi.advanceTimersByTimeAsync(4_000);
    expect(client.browserAuthPoll).toHaveBeenCalledTimes(3);
    // Approved without a token is not yet a sign-in.
    client.browserAuthPoll.mockResolvedValueOnce({ status: "approved" });
    await vi.advanceTimersByTimeAsync(2_000);
    expect(deps.adoptToken).not.toHaveBeenCalled();
    client.browserAuthPoll.mockResolvedValue({ status: "approved", token: "tok" });
    await vi.advanceTimersByTimeAsync(2_000);
    expect(deps.adoptToken).toHaveBeenCalledWith("https://s.example", "tok");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(deps.adoptToken).toHaveBeenCalledTimes(1);
    expect(client.browserAuthPoll).toHaveBeenCalledTimes(5);
    expect(flow.waiting()).toBe(false);
  });

  it("ends on a failed poll with the expiry text", async () => {
    const { flow, client } = setup({ storedServer: () => "https://s.example" });
    await flow.start();
    client.browserAuthPoll.mockRejectedValue(new Error("410"));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(flow.error()).toBe(BROWSER_SIGN_IN_TEXTS.expired);
    await vi.advanceTimersByTimeAsync(6_000);
    expect(client.browserAuthPoll).toHaveBeenCalledTimes(1);
  });

  it("stops polling without a message on cancel and when the page goes", async () => {
    const a = setup({ storedServer: () => "https://s.example" });
    await a.flow.start();
    await vi.advanceTimersByTimeAsync(2_000);
    a.flow.cancel();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(a.client.browserAuthPoll).toHaveBeenCalledTimes(1);
    expect(a.flow.error()).toBe("");

    const b = setup({ storedServer: () => "https://s.example" });
    await b.flow.start();
    b.dispose();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(b.client.browserAuthPoll).not.toHaveBeenCalled();
  });
});
