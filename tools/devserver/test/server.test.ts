import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { createServer } from "../src/server";
import { fileFor } from "../src/static";
import { addMember, call, createProject, register, start, tempDir, webRoot } from "./support";

describe("the web client's build", () => {
  function builtClient(): string {
    const root = webRoot();
    mkdirSync(join(root, "assets"));
    writeFileSync(join(root, "assets", "index-abc123.js"), "console.log(1)");
    writeFileSync(join(root, "assets", "index-abc123.css"), "body{}");
    writeFileSync(join(root, "favicon.svg"), "<svg xmlns='http://www.w3.org/2000/svg'/>");
    writeFileSync(join(root, "sw.js"), "self.addEventListener('push', () => {})");
    return root;
  }

  it("serves files with their types and index.html at every page path", async () => {
    const server = await start({ webRoot: builtClient() });
    const cases: [string, number, string][] = [
      ["/", 200, "text/html"],
      ["/app/p/5b0d8f35-4a1b-4c55-9a2e-1f4f1e5d0a01", 200, "text/html"],
      ["/connect?code=abc", 200, "text/html"],
      ["/assets/index-abc123.js", 200, "text/javascript"],
      ["/assets/index-abc123.css", 200, "text/css"],
      ["/favicon.svg", 200, "image/svg+xml"],
      ["/sw.js", 200, "text/javascript"],
      ["/assets/missing-1.js", 404, "text/plain"],
      ["/%2e%2e/%2e%2e/package.json", 404, "text/plain"],
    ];
    for (const [path, status, type] of cases) {
      const res = await fetch(server.url + path);
      const text = await res.text();
      expect([path, res.status, res.headers.get("content-type")?.split(";")[0]]).toEqual([
        path,
        status,
        type,
      ]);
      if (type === "text/html") expect(text).toContain("<title>Tovra</title>");
    }
    const asset = await fetch(`${server.url}/assets/index-abc123.js`);
    expect(asset.headers.get("cache-control")).toContain("immutable");
    const worker = await fetch(`${server.url}/sw.js`);
    expect(worker.headers.get("cache-control")).toBe("no-cache");
  });

  it.each([
    "/../secret",
    "/assets/../../secret",
    "/%2e%2e/secret",
    "/..%2fsecret",
    "/%00",
    "/%E0%A4%A",
  ])("never maps %s outside the build", (path) => {
    const root = join(tempDir(), "dist");
    const file = fileFor(root, path);
    expect(file === undefined || file.startsWith(`${root}/`)).toBe(true);
    expect(file ?? "").not.toContain("secret");
  });

  it("says so when the client is not built", async () => {
    const server = await start({ webRoot: tempDir() });
    const res = await fetch(`${server.url}/app`);
    expect(res.status).toBe(503);
    expect(await res.text()).toContain("npm run build -w apps/web");
  });
});

describe("the API surface", () => {
  it("answers health without a token", async () => {
    const server = await start();
    const res = await call(server, "GET", "/api/health");
    expect(res.status).toBe(200);
    expect(res.body).toEqual({ status: "ok", version: "0.1.0-dev" });
  });

  it("answers operations it lacks with 501 naming them, and unknown paths with 404", async () => {
    const server = await start();
    const ada = await register(server);
    const missing = await call(server, "POST", `/api/workspaces/${ada.workspaces[0]?.id}/agents`, {
      token: ada.token,
      body: { name: "bot" },
    });
    expect(missing.status).toBe(501);
    expect(missing.body).toEqual({ error: { message: expect.stringContaining('"createAgent"') } });
    const unknown = await call(server, "GET", "/api/nothing/here", { token: ada.token });
    expect(unknown.status).toBe(404);
    expect(unknown.body.error.message).toContain("/api/nothing/here");
    const wrongMethod = await call(server, "PUT", "/api/health");
    expect(wrongMethod.status).toBe(404);
  });

  it("answers broken JSON with 400 and allows cross-origin calls with a token", async () => {
    const server = await start();
    const ada = await register(server);
    const res = await call(server, "POST", "/api/projects", {
      token: ada.token,
      body: "{not json",
      headers: { "Content-Type": "application/json" },
    });
    expect(res.status).toBe(400);
    expect(res.body.error.message).toBe("request body is not valid JSON");

    const preflight = await fetch(`${server.url}/api/projects`, {
      method: "OPTIONS",
      headers: { Origin: "tovra://app", "Access-Control-Request-Headers": "authorization" },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get("access-control-allow-origin")).toBe("*");
    expect(preflight.headers.get("access-control-allow-headers")).toContain("Authorization");
  });

  it("returns the fixed answers of features this server does not have", async () => {
    const server = await start();
    const ada = await register(server);
    const { project } = await createProject(server, ada);
    const get = async (path: string) =>
      (await call(server, "GET", path, { token: ada.token })).body;
    expect(await get(`/api/projects/${project.id}/reviews`)).toEqual({ reviews: [], pending: 0 });
    expect(await get(`/api/workspaces/${ada.workspaces[0]?.id}/agents`)).toEqual({ agents: [] });
    const eve = await register(server, "Eve");
    const hidden = await call(server, "GET", `/api/projects/${project.id}/reviews`, {
      token: eve.token,
    });
    expect(hidden.status).toBe(404);
  });
});

describe("workspaces", () => {
  it("invites existing accounts by e-mail, by owners and admins only", async () => {
    const server = await start();
    const ada = await register(server, "Ada");
    const bob = await register(server, "Bob");
    const cy = await register(server, "Cy");
    const ws = ada.workspaces[0]?.id;
    const invite = (token: string, email: string, role = "member") =>
      call(server, "POST", `/api/workspaces/${ws}/invite`, { token, body: { email, role } });

    const unknown = await invite(ada.token, "ghost@example.com");
    expect(unknown.status).toBe(404);
    expect(unknown.body.error.message).toBe("No account exists for that email");
    expect((await invite(bob.token, cy.user.email)).status).toBe(404);

    expect((await invite(ada.token, bob.user.email)).status).toBe(200);
    expect((await invite(ada.token, bob.user.email)).status).toBe(409);
    expect((await invite(bob.token, cy.user.email)).status).toBe(403);
    expect((await invite(ada.token, cy.user.email, "owner")).status).toBe(400);

    const session = await call(server, "GET", "/api/auth/session", { token: bob.token });
    expect(
      session.body.workspaces.map((w: { id: string; role: string }) => [w.id, w.role]),
    ).toEqual([
      [bob.workspaces[0]?.id, "owner"],
      [ws, "member"],
    ]);
    const members = await call(server, "GET", `/api/workspaces/${ws}/members`, {
      token: bob.token,
    });
    expect(
      members.body.members.map((m: { user: { name: string }; role: string }) => [
        m.user.name,
        m.role,
      ]),
    ).toEqual([
      ["Ada", "owner"],
      ["Bob", "member"],
    ]);
    expect((await call(server, "GET", `/api/workspaces/${ws}`, { token: cy.token })).status).toBe(
      404,
    );
  });

  it("creates further workspaces with free slugs", async () => {
    const server = await start();
    const ada = await register(server);
    const create = (body: unknown) =>
      call(server, "POST", "/api/workspaces", { token: ada.token, body });
    const made = await create({ name: "Side Project", slug: "side" });
    expect(made.body).toMatchObject({ name: "Side Project", slug: "side", role: "owner" });
    expect((await create({ name: "Again", slug: "side" })).status).toBe(409);
    expect((await create({ name: "Bad", slug: "Not OK" })).status).toBe(400);
    expect((await create({ name: "Side Project" })).body.slug).toBe("side-project");
  });
});

describe("seed and data file", () => {
  const seed = {
    users: [
      { name: "Ada", email: "ada@example.com", password: "pw-ada", token: "ada-token" },
      { name: "Bob", email: "bob@example.com", password: "pw-bob" },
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
        name: "Web",
        key: "web",
        messages: [
          { author: "bob@example.com", body: "hello @user:ada" },
          { author: "ada@example.com", body: "hi Bob", pinned: true },
        ],
        labels: [{ name: "bug", color: "#ff0000" }],
        issues: [
          { title: "Crash", assignee: "bob@example.com", labels: ["bug"] },
          { title: "Docs" },
        ],
        todos: [{ content: "write tests" }],
      },
    ],
  };

  it("starts from a seed that journeys can sign in to", async () => {
    const server = await start({ seed });
    const login = await call(server, "POST", "/api/auth/login", {
      body: { email: "bob@example.com", password: "pw-bob" },
    });
    expect(login.status).toBe(200);
    const projects = (await call(server, "GET", "/api/projects", { token: "ada-token" })).body
      .projects;
    expect(projects.map((p: { key: string }) => p.key)).toEqual(["WEB"]);
    const chat = (
      await call(server, "GET", `/api/projects/${projects[0].id}/conversation`, {
        token: "ada-token",
      })
    ).body;
    const messages = (
      await call(server, "GET", `/api/conversations/${chat.id}/messages`, { token: "ada-token" })
    ).body.messages;
    expect(messages.map((m: { body: string }) => m.body)).toEqual(["hello @user:ada", "hi Bob"]);
    expect(messages[0].mentions[0]).toMatchObject({ kind: "user", found: true, label: "Ada" });
    const issues = (
      await call(server, "GET", `/api/projects/${projects[0].id}/issues`, { token: "ada-token" })
    ).body.issues;
    expect(issues.map((i: { key: string; labels: unknown[] }) => [i.key, i.labels.length])).toEqual(
      [
        ["WEB-1", 1],
        ["WEB-2", 0],
      ],
    );
    // Numbering goes on after the seeded issues.
    const next = await call(server, "POST", `/api/projects/${projects[0].id}/issues`, {
      token: "ada-token",
      body: { title: "New" },
    });
    expect(next.body.key).toBe("WEB-3");
    // Seeded messages are older than anything posted now.
    const now = await call(server, "POST", `/api/conversations/${chat.id}/messages`, {
      token: "ada-token",
      body: { body: "later" },
    });
    expect(now.body.created_at > messages[1].created_at).toBe(true);
  });

  it.each([
    [
      "a user without a password",
      { users: [{ name: "A", email: "a@example.com" }] },
      "users[0]: password is required",
    ],
    [
      "a member without an account",
      { workspaces: [{ name: "W", members: [{ email: "x@example.com" }] }] },
      "workspaces[0].members[0]: no user x@example.com",
    ],
    [
      "a project of an unknown workspace",
      { projects: [{ workspace: "nope", name: "P", key: "P1" }] },
      "projects[0]: no workspace nope",
    ],
    ["not an object", [1, 2], "seed: top level"],
  ])("refuses a seed with %s, naming the entry", async (_case, bad, message) => {
    await expect(createServer({ webRoot: webRoot(), seed: bad })).rejects.toThrow(message);
  });

  it("writes the state to the data file atomically and starts again from it", async () => {
    const dir = tempDir();
    const dataFile = join(dir, "state.json");
    const first = await createServer({ webRoot: webRoot(), seed, dataFile });
    const projects = (await call(first, "GET", "/api/projects", { token: "ada-token" })).body
      .projects;
    const chat = (
      await call(first, "GET", `/api/projects/${projects[0].id}/conversation`, {
        token: "ada-token",
      })
    ).body;
    await call(first, "POST", `/api/conversations/${chat.id}/messages`, {
      token: "ada-token",
      body: { body: "kept" },
    });
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array([0, 1, 2, 255])]), "bytes.bin");
    const upload = await call(first, "POST", `/api/projects/${projects[0].id}/attachments`, {
      token: "ada-token",
      body: form,
    });
    await first.close();

    expect(readdirSync(dir)).toEqual(["state.json"]);
    const text = readFileSync(dataFile, "utf8");
    expect(text).not.toContain("pw-ada");
    expect(text).not.toContain("ada-token");

    // The seed is ignored once the data file holds a state.
    const second = await createServer({ webRoot: webRoot(), seed: { users: [] }, dataFile });
    try {
      const again = await call(second, "GET", `/api/conversations/${chat.id}/messages`, {
        token: "ada-token",
      });
      expect(again.body.messages.map((m: { body: string }) => m.body)).toEqual([
        "hello @user:ada",
        "hi Bob",
        "kept",
      ]);
      const bytes = await fetch(
        `${second.url}/api/projects/${projects[0].id}/attachments/${upload.body.id}/download?access_token=ada-token`,
      );
      expect([...new Uint8Array(await bytes.arrayBuffer())]).toEqual([0, 1, 2, 255]);
    } finally {
      await second.close();
    }
  });

  it("refuses to start from a data file that is not a state", async () => {
    const dataFile = join(tempDir(), "state.json");
    writeFileSync(dataFile, "{broken");
    await expect(createServer({ webRoot: webRoot(), dataFile })).rejects.toThrow(
      "is not valid JSON",
    );
    expect(existsSync(dataFile)).toBe(true);
    expect(readFileSync(dataFile, "utf8")).toBe("{broken");
  });
});

describe("two people", () => {
  it("see each other's projects only through a shared workspace", async () => {
    const server = await start();
    const ada = await register(server, "Ada");
    const bob = await register(server, "Bob");
    const { project } = await createProject(server, ada);
    const list = async () =>
      (await call(server, "GET", "/api/projects", { token: bob.token })).body.projects;
    expect(await list()).toEqual([]);
    expect(
      (await call(server, "GET", `/api/projects/${project.id}`, { token: bob.token })).status,
    ).toBe(404);
    await addMember(server, ada, bob);
    expect((await list()).map((p: { id: string }) => p.id)).toEqual([project.id]);
    const profile = await call(server, "GET", `/api/users/${ada.user.id}/profile`, {
      token: bob.token,
    });
    expect(profile.body).toMatchObject({ user: { name: "Ada" }, workspaces: [{ role: "owner" }] });
  });
});
