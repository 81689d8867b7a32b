import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as session from "../../src/core/session";
import { installFakeFetch, json } from "./fake-fetch";

const {
  assetUrl,
  connect,
  connectionColor,
  connectionProjects,
  connections,
  disconnect,
  enterLocal,
  forgetConnection,
  isLocal,
  otherConnections,
  rememberConnection,
  serverUrl,
  token,
} = session;

const PAGE = location.origin;

beforeEach(() => {
  localStorage.clear();
  disconnect();
  session.writeConnections([]);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete (globalThis as { tovraDesktop?: unknown }).tovraDesktop;
});

describe("the session record", () => {
  it("connect stores the address without trailing slashes and leaves local mode", () => {
    enterLocal();
    connect("https://srv.example/base///", "tok");
    expect(localStorage.getItem("tovra.serverUrl")).toBe("https://srv.example/base");
    expect(serverUrl()).toBe("https://srv.example/base");
    expect(token()).toBe("tok");
    expect(localStorage.getItem("tovra.local")).toBeNull();
    expect(isLocal()).toBe(false);
  });

  it("stores an empty token as empty text", () => {
    connect("https://srv.example", "");
    expect(localStorage.getItem("tovra.token")).toBe("");
  });

  it("enterLocal then disconnect keeps the address, with neither token nor local flag", () => {
    connect("https://srv.example", "tok");
    enterLocal();
    expect(isLocal()).toBe(true);
    expect(localStorage.getItem("tovra.local")).toBe("1");
    expect(localStorage.getItem("tovra.token")).toBeNull();
    disconnect();
    expect(isLocal()).toBe(false);
    expect(serverUrl()).toBe("https://srv.example");
    expect(localStorage.getItem("tovra.token")).toBeNull();
    expect(localStorage.getItem("tovra.local")).toBeNull();
  });

  it("reads the local flag from storage once, when the page loads", async () => {
    localStorage.setItem("tovra.local", "1");
    vi.resetModules();
    const fresh = await import("../../src/core/session");
    expect(fresh.isLocal()).toBe(true);
    // A later change by another page is seen only after the next load.
    localStorage.removeItem("tovra.local");
    expect(fresh.isLocal()).toBe(true);
  });

  it("client() binds the address and token stored at the moment of the call", async () => {
    const fetch = installFakeFetch(() => json({ projects: [] }));
    connect("https://a.example", "t1");
    const first = session.client();
    connect("https://b.example", "t2");
    await first.listProjects();
    expect(fetch.last().url).toBe("https://a.example/api/projects");
    await session.client().listProjects();
    expect(fetch.last().url).toBe("https://b.example/api/projects");
    expect(fetch.last().headers.authorization).toBe("Bearer t2");
  });
});

describe("asset addresses", () => {
  it.each([
    // [stored address, stored token, input, result]
    ["", "", undefined, undefined],
    ["", "", "", undefined],
    ["", "", "/api/x.png", "/api/x.png"],
    ["https://srv.example", "", "/api/x.png", "https://srv.example/api/x.png"],
    [
      "https://srv.example",
      "t k",
      "/api/x.png",
      "https://srv.example/api/x.png?access_token=t%20k",
    ],
    [
      "https://srv.example",
      "tok",
      "/api/x.png?size=2",
      "https://srv.example/api/x.png?size=2&access_token=tok",
    ],
    ["", "tok", "/api/x.png", "/api/x.png?access_token=tok"],
    ["", "tok", "/static/logo.png", "/static/logo.png"],
    ["", "tok", "blob:http://h/1", "blob:http://h/1"],
    // Absolute addresses get the token only on the server (or, with none stored, the page).
    ["", "tok", "https://cdn.example/api/avatar.png", "https://cdn.example/api/avatar.png"],
    [
      "https://srv.example",
      "tok",
      "https://srv.example/api/a.png",
      "https://srv.example/api/a.png?access_token=tok",
    ],
    ["https://srv.example", "tok", `${PAGE}/api/a.png`, `${PAGE}/api/a.png`],
    ["", "tok", `${PAGE}/api/a.png`, `${PAGE}/api/a.png?access_token=tok`],
    // Protocol-relative addresses name another site too.
    ["", "tok", "//cdn.example/api/a.png", "//cdn.example/api/a.png"],
    ["", "tok", "/\\cdn.example/api/a.png", "/\\cdn.example/api/a.png"],
  ])("server %j, token %j: %j gives %j", (server, bearer, input, expected) => {
    if (server || bearer) connect(server, bearer);
    expect(assetUrl(input)).toBe(expected);
  });
});

describe("desktop calls", () => {
  // What the shell requires of every call that changes something.
  const bridgeCall = { method: "POST", headers: { "x-tovra-bridge": "1" }, cache: "no-store" };

  it("recognises the desktop window by its address or by the binding", () => {
    expect(session.isDesktop({ protocol: "tovra:", hostname: "app" })).toBe(true);
    expect(session.isDesktop({ protocol: "http:", hostname: "app" })).toBe(false);
    expect(session.isDesktop({ protocol: "http:", hostname: "localhost" })).toBe(false);
    (globalThis as { tovraDesktop?: unknown }).tovraDesktop = {};
    expect(session.isDesktop({ protocol: "http:", hostname: "localhost" })).toBe(true);
  });

  it("asks the shell to open an address and reports whether it accepted", async () => {
    const fetch = installFakeFetch(() => new Response(null, { status: 204 }));
    await expect(session.openExternal("https://x.example/a b?c=1&d")).resolves.toBe(true);
    expect(fetch.last()).toMatchObject(bridgeCall);
    expect(fetch.last().url).toBe("/~desktop-open?u=https%3A%2F%2Fx.example%2Fa%20b%3Fc%3D1%26d");

    fetch.respondWith(() => new Response("no", { status: 404 }));
    await expect(session.openExternal("https://x.example")).resolves.toBe(false);
    fetch.respondWith(() => Promise.reject(new TypeError("offline")));
    await expect(session.openExternal("https://x.example")).resolves.toBe(false);
  });

  it.each([
    ["a JSON answer", json({ server_url: "https://srv.example" }), "https://srv.example"],
    ["a non-text server_url", json({ server_url: 5 }), ""],
    ["a non-JSON content type", new Response('{"server_url":"x"}', { status: 200 }), ""],
    ["status 404", json({ server_url: "x" }, 404), ""],
    ["a broken body", new Response("{", { headers: { "Content-Type": "application/json" } }), ""],
  ])("reads the configured server address from %s", async (_, response, expected) => {
    const fetch = installFakeFetch(() => response);
    await expect(session.readDesktopConfig()).resolves.toBe(expected);
    expect(fetch.last().url).toBe("/~desktop-config");
    expect(fetch.last().cache).toBe("no-store");
  });

  it("prefers the binding's ServerConfig and never falls back to HTTP after its failure", async () => {
    const fetch = installFakeFetch(() => json({ server_url: "from-http" }));
    (globalThis as { tovraDesktop?: unknown }).tovraDesktop = {
      ServerConfig: async () => ({ server_url: "from-binding" }),
    };
    await expect(session.readDesktopConfig()).resolves.toBe("from-binding");
    (globalThis as { tovraDesktop?: unknown }).tovraDesktop = {
      ServerConfig: async () => {
        throw new Error("gone");
      },
    };
    await expect(session.readDesktopConfig()).resolves.toBe("");
    expect(fetch.seen).toHaveLength(0);
  });

  it("writes the choice and reports whether the shell applied it", async () => {
    const fetch = installFakeFetch(() => new Response(null, { status: 204 }));
    await expect(session.writeDesktopChoice("https://srv.example/a&b", false)).resolves.toBe(true);
    expect(fetch.last()).toMatchObject(bridgeCall);
    expect(fetch.last().url).toBe(
      "/~desktop-config?server_url=https%3A%2F%2Fsrv.example%2Fa%26b&offline=0",
    );
    await session.writeDesktopChoice("", true);
    expect(fetch.last().url).toBe("/~desktop-config?server_url=&offline=1");
    expect(fetch.last()).toMatchObject(bridgeCall);
    fetch.respondWith(() => new Response(null, { status: 400 }));
    await expect(session.writeDesktopChoice("", true)).resolves.toBe(false);
  });

  it("reads launch at login with a plain GET and switches it with a bridge call", async () => {
    const fetch = installFakeFetch(() => json({ enabled: false, supported: true }));
    await expect(session.readDesktopAutostart()).resolves.toEqual({
      enabled: false,
      supported: true,
    });
    expect(fetch.last()).toMatchObject({ url: "/~desktop-autostart", method: "GET" });
    expect(fetch.last().headers).toEqual({});

    fetch.respondWith(() => json({ enabled: true, supported: true }));
    await expect(session.writeDesktopAutostart(true)).resolves.toEqual({
      enabled: true,
      supported: true,
    });
    expect(fetch.last()).toMatchObject({ ...bridgeCall, url: "/~desktop-autostart?enabled=1" });
    await session.writeDesktopAutostart(false);
    expect(fetch.last().url).toBe("/~desktop-autostart?enabled=0");
  });

  it.each([
    [
      "a refusal",
      () => new Response("bridge calls need POST with X-Tovra-Bridge", { status: 403 }),
    ],
    ["a failure", () => new Response("Access is denied.", { status: 500 })],
    ["an answer of another shape", () => json({ enabled: "yes", supported: true })],
    ["an HTML page (an ordinary server)", () => new Response("<!doctype html>", { status: 200 })],
    ["no shell at all", () => Promise.reject(new TypeError("Failed to fetch"))],
  ])("reports launch at login as unknown after %s", async (_, answer) => {
    installFakeFetch(answer);
    await expect(session.readDesktopAutostart()).resolves.toBeUndefined();
    await expect(session.writeDesktopAutostart(true)).resolves.toBeUndefined();
  });

  it("notifies through the binding only when it offers Notify", async () => {
    await expect(session.desktopNotify("t", "b")).resolves.toBe(false);
    const notify = vi.fn(async () => undefined);
    (globalThis as { tovraDesktop?: unknown }).tovraDesktop = { Notify: notify };
    await expect(session.desktopNotify("Title", "Body")).resolves.toBe(true);
    expect(notify).toHaveBeenCalledWith("Title", "Body");
    notify.mockRejectedValueOnce(new Error("denied"));
    await expect(session.desktopNotify("t", "b")).resolves.toBe(false);
  });
});

describe("saved connections", () => {
  it("loads only well-formed entries, and drops the rest on the next write", () => {
    localStorage.setItem(
      "tovra.connections",
      JSON.stringify([
        { id: "1", url: "https://a.example", label: "a.example", token: "ta" },
        { id: "2", url: "https://b.example", label: "b.example" },
        "text",
        null,
        [1],
        { id: "3", url: 5, token: "t" },
      ]),
    );
    expect(session.loadConnections().map((c) => c.id)).toEqual(["1"]);
    rememberConnection("https://c.example", "tc");
    const stored = JSON.parse(localStorage.getItem("tovra.connections") ?? "[]");
    expect(stored.map((c: { url: string }) => c.url)).toEqual([
      "https://a.example",
      "https://c.example",
    ]);
  });

  it.each([["not json"], ['{"url":"x"}'], ["42"], ["null"]])(
    "reads %j as an empty list",
    (text) => {
      localStorage.setItem("tovra.connections", text);
      expect(session.loadConnections()).toEqual([]);
    },
  );

  it("keeps one entry per address, with the first id and label and the newest token", () => {
    rememberConnection("https://srv.example:8443/", "first");
    const [entry] = connections();
    expect(entry).toMatchObject({
      url: "https://srv.example:8443",
      label: "srv.example",
      token: "first",
    });
    expect(entry?.id).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );

    rememberConnection("https://srv.example:8443", "second");
    expect(connections()).toEqual([{ ...entry, token: "second" }]);
  });

  it("saves a connection on a page without randomUUID (plain HTTP away from localhost)", () => {
    Object.defineProperty(crypto, "randomUUID", { value: undefined, configurable: true });
    try {
      rememberConnection("http://192.168.1.20:8787", "t");
    } finally {
      delete (crypto as { randomUUID?: unknown }).randomUUID;
    }
    expect(connections()).toEqual([
      expect.objectContaining({
        url: "http://192.168.1.20:8787",
        token: "t",
        id: expect.any(String),
      }),
    ]);
  });

  it("labels an address that does not parse with the whole address", () => {
    rememberConnection("not a url", "t");
    expect(connections()[0]?.label).toBe("not a url");
  });

  it("ignores an empty address or token", () => {
    rememberConnection("", "t");
    rememberConnection("https://srv.example", "");
    rememberConnection("///", "t");
    expect(connections()).toEqual([]);
    expect(localStorage.getItem("tovra.connections")).toBe("[]");
  });

  it("forgets by id", () => {
    rememberConnection("https://a.example", "ta");
    rememberConnection("https://b.example", "tb");
    forgetConnection(connections()[0]?.id ?? "");
    expect(connections().map((c) => c.url)).toEqual(["https://b.example"]);
    expect(session.loadConnections().map((c) => c.url)).toEqual(["https://b.example"]);
  });

  it("lists the connections other than the current one", () => {
    rememberConnection(PAGE, "tp");
    rememberConnection("https://a.example", "ta");
    expect(otherConnections().map((c) => c.url)).toEqual(["https://a.example"]);
    connect("https://a.example", "ta");
    expect(otherConnections().map((c) => c.url)).toEqual([PAGE]);
  });

  it("switches by connecting and loading the path afresh", () => {
    const assign = vi.fn();
    vi.stubGlobal("location", { ...location, origin: PAGE, href: location.href, assign });
    session.switchConnection(
      { id: "1", url: "https://b.example", label: "b", token: "tb" },
      "/app",
    );
    expect(serverUrl()).toBe("https://b.example");
    expect(token()).toBe("tb");
    expect(assign).toHaveBeenCalledWith("/app");
  });

  it("asks another server for its projects with that server's token, or gives nothing", async () => {
    const fetch = installFakeFetch(() => json({ projects: [{ id: "p1" }] }));
    const entry = { id: "1", url: "https://b.example", label: "b", token: "tb" };
    await expect(connectionProjects(entry)).resolves.toEqual([{ id: "p1" }]);
    expect(fetch.last().url).toBe("https://b.example/api/projects");
    expect(fetch.last().headers.authorization).toBe("Bearer tb");
    fetch.respondWith(() => json({ error: { message: "no" } }, 401));
    await expect(connectionProjects(entry)).resolves.toBeUndefined();
    fetch.respondWith(() => Promise.reject(new TypeError("offline")));
    await expect(connectionProjects(entry)).resolves.toBeUndefined();
  });

  it("derives a stable hue from the address", () => {
    // The same rolling hash computed with exact integers.
    const reference = (text: string) => {
      let h = 0n;
      for (const unit of Array.from({ length: text.length }, (_, i) => text.charCodeAt(i))) {
        h = (h * 31n + BigInt(unit)) % 2n ** 32n;
      }
      return Number(h % 360n);
    };
    expect(connectionColor("")).toBe(0);
    expect(connectionColor("ab")).toBe((97 * 31 + 98) % 360);
    for (const address of ["https://srv.example:8443", "https://tövra.example/long/path/ünïcode"]) {
      const hue = connectionColor(address);
      expect(hue).toBe(reference(address));
      expect(hue).toBeGreaterThanOrEqual(0);
      expect(hue).toBeLessThan(360);
    }
  });
});
