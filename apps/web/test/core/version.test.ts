import { describe, expect, it, vi } from "vitest";
import {
  createVersionState,
  isUpdateAvailable,
  parseVersion,
  RELEASE_CACHE_KEY,
} from "../../src/core/version";

describe("parseVersion", () => {
  it.each([
    ["1.4.2", [1, 4, 2]],
    ["v1.4.10", [1, 4, 10]],
    [" v2.0.0-beta ", [2, 0, 0]],
    ["10.20.30+build.5", [10, 20, 30]],
    ["dev", undefined],
    ["1.4", undefined],
    ["V1.4.2", undefined],
    ["version 1.4.2", undefined],
    ["", undefined],
  ])("%j → %j", (text, expected) => {
    expect(parseVersion(text)).toEqual(expected);
  });
});

describe("isUpdateAvailable", () => {
  it.each([
    ["1.4.2", "1.4.10", true],
    ["1.4.2", "v1.4.10", true],
    ["1.4.2", "1.5.0", true],
    ["v1.4.2", "v1.5.0", true],
    ["1.4.2", "2.0.0-beta", true],
    ["1.4.2", "v2.0.0-beta", true],
    ["1.4.2", "1.4.2", false],
    ["1.4.2", "v1.4.2", false],
    ["1.4.2", "1.3.9", false],
    ["1.4.10", "1.4.9", false],
    ["dev", "9.9.9", false],
    ["1.4.2", "nightly", false],
    ["1.4.2", undefined, false],
  ])("%s against %j → %s", (current, latest, expected) => {
    expect(isUpdateAvailable(current, latest)).toBe(expected);
  });
});

function memoryStorage(): Storage {
  const data = new Map<string, string>();
  return {
    get length() {
      return data.size;
    },
    clear: () => data.clear(),
    getItem: (k) => data.get(k) ?? null,
    key: (i) => [...data.keys()][i] ?? null,
    removeItem: (k) => void data.delete(k),
    setItem: (k, v) => void data.set(k, String(v)),
  };
}

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

describe("checkForUpdates", () => {
  function setup(answer: () => Response | Promise<Response>, appVersion = "1.4.2") {
    const storage = memoryStorage();
    let now = 1_000_000;
    const fetch = vi.fn(async () => answer());
    const state = createVersionState({
      fetch: fetch as unknown as typeof globalThis.fetch,
      storage: () => storage,
      now: () => now,
      feedUrl: "http://127.0.0.1:9/releases/latest",
      appVersion,
    });
    return { state, fetch, storage, advance: (ms: number) => (now += ms) };
  }

  it("asks the feed with the GitHub media type and no credentials, then caches for 5 minutes", async () => {
    const { state, fetch, storage, advance } = setup(() => json({ tag_name: "v1.5.0" }));
    await state.checkForUpdates();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch).toHaveBeenCalledWith("http://127.0.0.1:9/releases/latest", {
      headers: { Accept: "application/vnd.github+json" },
      credentials: "omit",
    });
    expect(state.latestRelease()).toBe("v1.5.0");
    expect(state.checked()).toBe(true);
    expect(state.checkError()).toBe(false);
    expect(state.updateAvailable()).toBe(true);
    expect(JSON.parse(storage.getItem(RELEASE_CACHE_KEY) ?? "")).toEqual({
      tag: "v1.5.0",
      at: 1_000_000,
    });

    advance(299_999);
    await state.checkForUpdates();
    expect(fetch).toHaveBeenCalledTimes(1);

    advance(1);
    await state.checkForUpdates();
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["no tag_name", () => json({ name: "Release" })],
    ["a failing status", () => json({ tag_name: "v9.0.0" }, 500)],
    ["an HTML page", () => new Response("<html>rate limited</html>", { status: 200 })],
    [
      "a network failure",
      () => {
        throw new TypeError("Failed to fetch");
      },
    ],
  ])("marks the check failed on %s and caches nothing", async (_what, answer) => {
    const { state, storage } = setup(answer);
    await state.checkForUpdates();
    expect(state.checkError()).toBe(true);
    expect(state.checked()).toBe(true);
    expect(state.checking()).toBe(false);
    expect(state.updateAvailable()).toBe(false);
    expect(storage.getItem(RELEASE_CACHE_KEY)).toBeNull();
  });

  it("ignores an unreadable cache entry and a press while a check runs", async () => {
    let release!: (r: Response) => void;
    const { state, fetch, storage } = setup(() => new Promise<Response>((r) => (release = r)));
    storage.setItem(RELEASE_CACHE_KEY, "{not json");
    const first = state.checkForUpdates();
    expect(state.checking()).toBe(true);
    await state.checkForUpdates();
    expect(fetch).toHaveBeenCalledTimes(1);
    release(json({ tag_name: "1.4.2" }));
    await first;
    expect(state.checking()).toBe(false);
    expect(state.updateAvailable()).toBe(false);
  });

  it("never reports an update for a dev build", async () => {
    const { state } = setup(() => json({ tag_name: "v99.0.0" }), "dev");
    await state.checkForUpdates();
    expect(state.checkError()).toBe(false);
    expect(state.updateAvailable()).toBe(false);
  });
});

describe("probeServerVersion", () => {
  it("reads the version from /api/health of the stored address, without headers", async () => {
    const fetch = vi.fn(async () => json({ status: "ok", version: "1.4.0" }));
    const state = createVersionState({ fetch: fetch as unknown as typeof globalThis.fetch });
    await state.probeServerVersion({ local: false, serverUrl: "https://tovra.example" });
    expect(fetch).toHaveBeenCalledWith("https://tovra.example/api/health");
    expect(state.serverVersion()).toBe("1.4.0");
  });

  it("asks nothing in local mode, and forgets the version on any failure", async () => {
    const fetch = vi.fn(async () => json({ status: "ok", version: "1.4.0" }));
    const state = createVersionState({ fetch: fetch as unknown as typeof globalThis.fetch });
    await state.probeServerVersion({ local: true, serverUrl: "" });
    expect(fetch).not.toHaveBeenCalled();
    expect(state.serverVersion()).toBeUndefined();

    await state.probeServerVersion({ local: false, serverUrl: "" });
    expect(fetch).toHaveBeenCalledWith("/api/health");
    expect(state.serverVersion()).toBe("1.4.0");
    fetch.mockResolvedValueOnce(new Response("bad gateway", { status: 502 }));
    await state.probeServerVersion({ local: false, serverUrl: "" });
    expect(state.serverVersion()).toBeUndefined();
  });
});
