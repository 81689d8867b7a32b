// The shell in server mode in front of the stand-in server: pages, the REST interface and the
// event stream pass through tovra-serve's proxy unchanged.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  launchBrowser,
  type Running,
  type Shell,
  startDevserver,
  startShell,
} from "../support/harness";

const seed = {
  users: [
    { name: "Ada Lovelace", email: "ada@example.com", password: "secret-ada", token: "ada-token" },
    { name: "Bob", email: "bob@example.com", password: "secret-bob", token: "bob-token" },
  ],
  workspaces: [
    {
      name: "Acme",
      slug: "acme",
      members: [
        { email: "ada@example.com", role: "owner" },
        { email: "bob@example.com", role: "member" },
      ],
    },
  ],
  projects: [
    {
      workspace: "acme",
      name: "Website",
      key: "WEB",
      messages: [{ author: "bob@example.com", body: "Hello from the seed" }],
    },
  ],
};

describe("tovra-serve in server mode, in front of the stand-in server", () => {
  let devserver: Running;
  let shell: Shell;
  let browser: Browser;

  beforeAll(async () => {
    devserver = await startDevserver({ seed });
    [shell, browser] = await Promise.all([
      startShell({ serverUrl: devserver.url }),
      launchBrowser(),
    ]);
  });
  afterAll(async () => {
    await browser?.close();
    await shell?.stop();
    await devserver?.stop();
  });

  // A hung exchange fails the test with a clear error instead of its timeout.
  const soon = () => AbortSignal.timeout(15_000);

  async function both(path: string, init: RequestInit = {}) {
    const [direct, proxied] = await Promise.all([
      fetch(devserver.url + path, { ...init, signal: soon() }),
      fetch(shell.url + path, { ...init, signal: soon() }),
    ]);
    return {
      direct: {
        status: direct.status,
        type: direct.headers.get("content-type"),
        body: await direct.text(),
      },
      proxied: {
        status: proxied.status,
        type: proxied.headers.get("content-type"),
        body: await proxied.text(),
      },
    };
  }

  it("serves the server's own web client at / and at client routes", async () => {
    for (const path of [
      "/",
      "/app/p/5b0d8f35-4a1b-4c55-9a2e-1f4f1e5d0a01",
      "/favicon.svg",
      "/sw.js",
    ]) {
      const { direct, proxied } = await both(path);
      expect(proxied).toEqual(direct);
      expect(proxied.status).toBe(200);
    }
    const page = await browser.newPage();
    await page.goto(shell.url);
    expect(await page.title()).toBe("Tovra");
    await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
    await page.close();
  });

  it("passes REST answers and error bodies through unchanged", async () => {
    const login = await fetch(`${shell.url}/api/auth/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: "ada@example.com", password: "secret-ada" }),
      signal: soon(),
    });
    expect(login.status).toBe(200);
    const { token } = (await login.json()) as { token: string };

    const projects = await both("/api/projects", { headers: { Authorization: `Bearer ${token}` } });
    expect(projects.proxied).toEqual(projects.direct);
    expect(JSON.parse(projects.proxied.body).projects[0].key).toBe("WEB");

    const wrong = await fetch(`${shell.url}/api/auth/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: "ada@example.com", password: "nope" }),
      signal: soon(),
    });
    expect(wrong.status).toBe(401);
    expect(await wrong.json()).toEqual({ error: { message: "Invalid email or password" } });

    const anonymous = await both("/api/projects");
    expect(anonymous.proxied).toEqual(anonymous.direct);
    expect(anonymous.proxied.status).toBe(401);
  });

  it("streams events through the proxy to a page while another client posts", async () => {
    const page = await browser.newPage();
    await page.goto(shell.url);
    // The page opens the stream as the web client does: token in access_token, same origin.
    await page.evaluate(() => {
      const w = window as unknown as { received: unknown[]; opened: boolean };
      w.received = [];
      w.opened = false;
      const stream = new EventSource("/api/events?access_token=bob-token");
      stream.onopen = () => {
        w.opened = true;
      };
      stream.onmessage = (e) => w.received.push(JSON.parse(e.data));
    });
    await page.waitForFunction(() => (window as unknown as { opened: boolean }).opened);

    const headers = { Authorization: "Bearer ada-token", "Content-Type": "application/json" };
    const projects = await (await fetch(`${devserver.url}/api/projects`, { headers })).json();
    const project = projects.projects[0];
    const chat = await (
      await fetch(`${devserver.url}/api/projects/${project.id}/conversation`, { headers })
    ).json();
    // Posted straight to the server, as another person's client would.
    const posted = await fetch(`${devserver.url}/api/conversations/${chat.id}/messages`, {
      method: "POST",
      headers,
      body: JSON.stringify({ body: "through the proxy" }),
    });
    const message = await posted.json();

    const event = await page.waitForFunction(
      () =>
        (window as unknown as { received: { type: string }[] }).received.find(
          (e) => e.type === "message.created",
        ),
      undefined,
      { timeout: 10_000 },
    );
    expect(await event.jsonValue()).toEqual({
      type: "message.created",
      project_id: project.id,
      data: { conversation_id: chat.id, message },
    });
    await page.close();
  });

  it("carries an upload from the page and its download back unchanged", async () => {
    const page = await browser.newPage();
    await page.goto(shell.url);
    const result = await page.evaluate(async () => {
      const auth = { Authorization: "Bearer ada-token" };
      const { projects } = await (await fetch("/api/projects", { headers: auth })).json();
      const bytes = new Uint8Array(300_000).map((_, i) => (i * 7) % 256);
      const form = new FormData();
      form.append("file", new Blob([bytes], { type: "application/octet-stream" }), "data.bin");
      const upload = await fetch(`/api/projects/${projects[0].id}/attachments`, {
        method: "POST",
        headers: auth,
        body: form,
        signal: AbortSignal.timeout(15_000),
      });
      const attachment = await upload.json();
      const download = await fetch(
        `/api/projects/${projects[0].id}/attachments/${attachment.id}/download?access_token=ada-token`,
      );
      const back = new Uint8Array(await download.arrayBuffer());
      return {
        status: upload.status,
        size: attachment.size_bytes,
        same: back.length === bytes.length && back.every((b, i) => b === bytes[i]),
      };
    });
    expect(result).toEqual({ status: 200, size: 300_000, same: true });
    await page.close();
  });
});
