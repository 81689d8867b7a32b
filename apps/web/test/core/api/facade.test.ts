import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../src/core/api/error";
import { api } from "../../../src/core/api/facade";
import { bytesToBase64, desktopUpload } from "../../../src/core/api/upload";
import { connect, disconnect, enterLocal } from "../../../src/core/session";
import { installFakeFetch, json } from "../fake-fetch";

function decodeBase64Json(text: string): unknown {
  return JSON.parse(new TextDecoder().decode(Uint8Array.from(atob(text), (c) => c.charCodeAt(0))));
}

beforeEach(() => {
  localStorage.clear();
  disconnect();
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete (globalThis as { tovraDesktop?: unknown }).tovraDesktop;
});

describe("the facade in server mode", () => {
  it("uses a changed token and address at the next call, without a reload", async () => {
    const fetch = installFakeFetch(() => json({ projects: [] }));
    connect("https://one.example/", "first");
    await api.listProjects();
    expect(fetch.last().url).toBe("https://one.example/api/projects");
    expect(fetch.last().headers.authorization).toBe("Bearer first");

    connect("https://two.example", "second");
    await api.listProjects();
    expect(fetch.last().url).toBe("https://two.example/api/projects");
    expect(fetch.last().headers.authorization).toBe("Bearer second");

    disconnect();
    await api.listProjects();
    expect(fetch.last().headers.authorization).toBeUndefined();
    expect(fetch.last().credentials).toBe("omit"); // the stored address is another origin
  });

  it("sends to the page's own origin with cookies when nothing is stored", async () => {
    const fetch = installFakeFetch(() => json({ user: {}, workspaces: [] }));
    await api.session();
    expect(fetch.last().url).toBe("/api/auth/session");
    expect(fetch.last().credentials).toBe("include");
  });
});

describe("the facade in local mode", () => {
  beforeEach(() => {
    enterLocal();
  });

  it("refuses operations that need a server with status 0, naming the operation", async () => {
    const fetch = installFakeFetch();
    const failure = await api.userProfile("u1").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiClientError);
    expect(failure).toMatchObject({
      status: 0,
      message: '"userProfile" needs a server — not available on this device',
    });
    expect(fetch.seen).toHaveLength(0);
  });

  it.each([
    ["changePassword", () => api.changePassword("a", "b"), 0, "No password in local mode"],
    ["login", () => api.login({ email: "a", password: "b" }), 400, "local mode has no login"],
    ["readProjectFile", () => api.readProjectFile("p", "x"), 404, "no linked folder in local mode"],
  ])("%s rejects with its own refusal", async (_, call, status, message) => {
    await expect(call()).rejects.toMatchObject({ name: "ApiClientError", status, message });
  });

  it("answers the fixed answers without a server", async () => {
    const fetch = installFakeFetch();
    await expect(api.unread()).resolves.toEqual({ unread: {}, reviews: {} });
    await expect(api.pushVapid()).resolves.toEqual({ enabled: false });
    await expect(api.listReviews("p1")).resolves.toEqual({ reviews: [], pending: 0 });
    expect(fetch.seen).toHaveLength(0);
  });

  it("answers attachmentURL at once, with a string", () => {
    const address = api.attachmentURL("p1", "unknown-attachment");
    expect(typeof address).toBe("string");
    expect(address).toBe("");
  });

  it("takes the desktop upload route only outside local mode", async () => {
    const proxy = vi.fn();
    (globalThis as { tovraDesktop?: unknown }).tovraDesktop = { ProxyRequest: proxy };
    await api.uploadImageURL("/api/me/avatar", "https://img").catch(() => undefined);
    expect(proxy).not.toHaveBeenCalled();
  });
});

describe("the desktop upload route", () => {
  it("sends uploads through ProxyRequest when the binding offers it", async () => {
    const fetch = installFakeFetch();
    const proxy = vi.fn(async () => ({ status: 200, body: '{"avatar_url":"/api/u/1/a"}' }));
    (globalThis as { tovraDesktop?: unknown }).tovraDesktop = { ProxyRequest: proxy };
    connect("", "tok");

    const file = new File(["héllo"], "me.png", { type: "image/png" });
    await expect(api.uploadAvatar(file)).resolves.toEqual({ avatar_url: "/api/u/1/a" });
    expect(fetch.seen).toHaveLength(0);
    const [method, path, type, body, bearer] = proxy.mock.calls[0] as unknown as string[];
    expect([method, path, type, bearer]).toEqual([
      "PUT",
      "/api/me/avatar",
      "application/json",
      "tok",
    ]);
    const payload = decodeBase64Json(body as string) as { name: string; data: string };
    expect(payload.name).toBe("me.png");
    expect(
      new TextDecoder().decode(Uint8Array.from(atob(payload.data), (c) => c.charCodeAt(0))),
    ).toBe("héllo");

    await api.uploadImageURL("/api/workspaces/w1/icon", "https://img.example/x.png");
    const second = proxy.mock.calls[1] as unknown as string[];
    expect(second.slice(0, 2)).toEqual(["PUT", "/api/workspaces/w1/icon"]);
    expect(decodeBase64Json(second[3] as string)).toEqual({ url: "https://img.example/x.png" });
    expect(second[4]).toBe("tok");
  });

  it("leaves other operations on HTTP", async () => {
    const fetch = installFakeFetch(() => json({ projects: [] }));
    const proxy = vi.fn();
    (globalThis as { tovraDesktop?: unknown }).tovraDesktop = { ProxyRequest: proxy };
    await api.listProjects();
    expect(proxy).not.toHaveBeenCalled();
    expect(fetch.seen).toHaveLength(1);
  });

  it.each([
    [413, '{"error":{"message":"Files can be at most 25 MiB"}}', "Files can be at most 25 MiB"],
    [500, "", "HTTP 500"],
    [199, "null", "HTTP 199"],
  ])("turns status %i into an ApiClientError", async (status, body, message) => {
    (globalThis as { tovraDesktop?: unknown }).tovraDesktop = {
      ProxyRequest: async () => ({ status, body }),
    };
    await expect(api.uploadAttachment("p1", new Blob(["x"]))).rejects.toMatchObject({
      name: "ApiClientError",
      status,
      message,
    });
  });

  it("resolves an empty body as null", async () => {
    (globalThis as { tovraDesktop?: unknown }).tovraDesktop = {
      ProxyRequest: async () => ({ status: 204, body: "" }),
    };
    await expect(api.uploadAgentAvatar("a1", new Blob(["x"]))).resolves.toBeNull();
  });

  it("fails plainly when the window host binds no ProxyRequest", async () => {
    await expect(desktopUpload("PUT", "/api/me/avatar", "", { url: "x" })).rejects.toThrow(
      "desktop bridge unavailable",
    );
  });

  it("encodes large files in slices to standard Base64", () => {
    const bytes = new Uint8Array(100_003).map((_, i) => (i * 7) % 256);
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});
