import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createClient } from "../../../src/core/api/client";
import { ApiClientError } from "../../../src/core/api/error";
import { matchOperation, type OperationName, operations } from "../../../src/core/api/operations";
import type { Api } from "../../../src/core/api/types";
import { installFakeFetch, json } from "../fake-fetch";

const BASE = "https://srv.example";

type Call = [name: OperationName, ...args: unknown[]];

interface Case {
  call: Call;
  method: string;
  url: string;
  /** The JSON body as text; undefined means no body at all. */
  body?: string;
  /** Whether the JSON content type is set (only meaningful with a body). */
  json?: boolean;
}

const cases: Case[] = [
  // Health and account
  { call: ["health"], method: "GET", url: "/api/health" },
  {
    call: ["login", { email: "a@b.c", password: "pw" }],
    method: "POST",
    url: "/api/auth/login",
    body: '{"email":"a@b.c","password":"pw"}',
    json: true,
  },
  { call: ["logout"], method: "POST", url: "/api/auth/logout" },
  {
    call: ["changePassword", "old", "new"],
    method: "POST",
    url: "/api/auth/password/change",
    body: '{"current_password":"old","new_password":"new"}',
    json: true,
  },
  { call: ["browserAuthStart"], method: "POST", url: "/api/auth/browser/start" },
  { call: ["browserAuthPoll", "ab cd"], method: "GET", url: "/api/auth/browser/poll?code=ab%20cd" },
  // Workspaces and projects
  { call: ["listWorkspaceMembers", "w1"], method: "GET", url: "/api/workspaces/w1/members" },
  { call: ["listProjects"], method: "GET", url: "/api/projects" },
  { call: ["projectOverview", "p1"], method: "GET", url: "/api/projects/p1/overview" },
  {
    call: ["setProjectStatuses", "p1", null],
    method: "PUT",
    url: "/api/projects/p1/statuses",
    body: '{"statuses":null}',
    json: true,
  },
  {
    call: ["setProjectLocalPath", "p1", "/srv/code"],
    method: "PUT",
    url: "/api/projects/p1/local_path",
    body: '{"path":"/srv/code"}',
    json: true,
  },
  { call: ["deleteBoard", "p1", "b1"], method: "DELETE", url: "/api/projects/p1/boards/b1" },
  // Messages: query members only when set, limit also when 0, no "?" when none
  { call: ["listMessages", "c1"], method: "GET", url: "/api/conversations/c1/messages" },
  {
    call: ["listMessages", "c1", { limit: 0 }],
    method: "GET",
    url: "/api/conversations/c1/messages?limit=0",
  },
  {
    call: ["listMessages", "c1", { before: "", tag: undefined }],
    method: "GET",
    url: "/api/conversations/c1/messages",
  },
  {
    call: ["listMessages", "c1", { limit: 50, before: "m9", tag: "ui" }],
    method: "GET",
    url: "/api/conversations/c1/messages?limit=50&before=m9&tag=ui",
  },
  {
    call: ["postMessage", "c1", "hi"],
    method: "POST",
    url: "/api/conversations/c1/messages",
    body: '{"body":"hi"}',
    json: true,
  },
  {
    call: ["postMessage", "c1", "hi", ["a1"], "m0", []],
    method: "POST",
    url: "/api/conversations/c1/messages",
    body: '{"body":"hi","attachment_ids":["a1"],"parent_id":"m0"}',
    json: true,
  },
  {
    call: ["postMessage", "c1", "hi", undefined, undefined, ["bug"]],
    method: "POST",
    url: "/api/conversations/c1/messages",
    body: '{"body":"hi","tags":["bug"]}',
    json: true,
  },
  {
    call: ["editMessage", "m1", "new", []],
    method: "PATCH",
    url: "/api/messages/m1",
    body: '{"body":"new","attachment_ids":[]}',
    json: true,
  },
  { call: ["markConversationRead", "c1"], method: "POST", url: "/api/conversations/c1/read" },
  { call: ["pinMessage", "m1", true], method: "PUT", url: "/api/messages/m1/pin" },
  { call: ["pinMessage", "m1", false], method: "DELETE", url: "/api/messages/m1/pin" },
  {
    call: ["createThread", "m1"],
    method: "POST",
    url: "/api/messages/m1/thread",
    body: "{}",
    json: true,
  },
  {
    call: ["createThread", "m1", "Plan"],
    method: "POST",
    url: "/api/messages/m1/thread",
    body: '{"title":"Plan"}',
    json: true,
  },
  {
    call: ["forwardMessage", "m1", "p2"],
    method: "POST",
    url: "/api/messages/m1/forward",
    body: '{"project_id":"p2"}',
    json: true,
  },
  // Issues: status sent whenever given, even empty; the key of issueByKey encoded
  { call: ["listIssues", "p1"], method: "GET", url: "/api/projects/p1/issues" },
  {
    call: ["listIssues", "p1", { status: "" }],
    method: "GET",
    url: "/api/projects/p1/issues?status=",
  },
  {
    call: ["listIssues", "p1", { status: "todo", assignee: "", label: "l1", q: "a&b c" }],
    method: "GET",
    url: "/api/projects/p1/issues?status=todo&label=l1&q=a%26b%20c",
  },
  {
    call: ["issueByKey", "p1", "AB/1 x"],
    method: "GET",
    url: "/api/projects/p1/issues/key/AB%2F1%20x",
  },
  { call: ["createIssueFromMessage", "m1"], method: "POST", url: "/api/messages/m1/issue" },
  {
    call: ["createIssueFromMessage", "m1", "Crash"],
    method: "POST",
    url: "/api/messages/m1/issue",
    body: '{"title":"Crash"}',
    json: true,
  },
  {
    call: ["updateIssue", "i1", { status: "done" }],
    method: "PATCH",
    url: "/api/issues/i1",
    body: '{"status":"done"}',
    json: true,
  },
  // Todos, reviews, briefs
  {
    call: ["createTodo", "p1", "Write docs"],
    method: "POST",
    url: "/api/projects/p1/todos",
    body: '{"content":"Write docs"}',
    json: true,
  },
  { call: ["deleteTodo", "t1"], method: "DELETE", url: "/api/todos/t1" },
  { call: ["listReviews", "p1"], method: "GET", url: "/api/projects/p1/reviews" },
  {
    call: ["listReviews", "p1", "pending"],
    method: "GET",
    url: "/api/projects/p1/reviews?status=pending",
  },
  {
    call: ["respondToReview", "r1", "approved"],
    method: "POST",
    url: "/api/reviews/r1/respond",
    body: '{"status":"approved"}',
    json: true,
  },
  { call: ["listBriefs", "p1", "i1"], method: "GET", url: "/api/projects/p1/briefs?issue_id=i1" },
  {
    call: ["setBriefPolicy", "p1", "never"],
    method: "POST",
    url: "/api/projects/p1/brief-policy",
    body: '{"policy":"never"}',
    json: true,
  },
  // Agents
  {
    call: ["createAgentInvite", "w1"],
    method: "POST",
    url: "/api/workspaces/w1/agent-invites",
    body: "{}",
    json: true,
  },
  {
    call: ["grantAgentProject", "a1", "p1", ["project:read"]],
    method: "PUT",
    url: "/api/agents/a1/projects/p1",
    body: '{"scopes":["project:read"]}',
    json: true,
  },
  { call: ["revokeAgentToken", "a1", "t1"], method: "DELETE", url: "/api/agents/a1/tokens/t1" },
  // Source hosting
  {
    call: ["githubManifest", "w 1"],
    method: "POST",
    url: "/api/github/app/manifest?workspace=w%201",
  },
  {
    call: ["repoCommits", "p1", "octo/repo"],
    method: "GET",
    url: "/api/projects/p1/github/commits?repo=octo%2Frepo",
  },
  {
    call: ["repoCommits", "p1", "octo/repo", "feat/x"],
    method: "GET",
    url: "/api/projects/p1/github/commits?repo=octo%2Frepo&branch=feat%2Fx",
  },
  {
    call: ["pullDetail", "p1", "octo/repo", 7],
    method: "GET",
    url: "/api/projects/p1/github/pull?repo=octo%2Frepo&number=7",
  },
  {
    call: ["importGitHub", "p1"],
    method: "POST",
    url: "/api/projects/p1/github/import",
    body: "{}",
    json: true,
  },
  {
    call: ["pushIssueToGitHub", "i1", "r1"],
    method: "POST",
    url: "/api/issues/i1/github",
    body: '{"repo_id":"r1"}',
    json: true,
  },
  // Webhooks: test always sends {}, update sends JSON without a content type
  {
    call: ["testWebhook", "h1"],
    method: "POST",
    url: "/api/webhooks/h1/test",
    body: "{}",
    json: true,
  },
  {
    call: ["updateWebhook", "h1", { active: false }],
    method: "PATCH",
    url: "/api/webhooks/h1",
    body: '{"active":false}',
    json: false,
  },
  // Project files: path always present
  { call: ["listProjectFiles", "p1"], method: "GET", url: "/api/projects/p1/files?path=" },
  {
    call: ["listProjectFiles", "p1", "src/a b", true],
    method: "GET",
    url: "/api/projects/p1/files?path=src%2Fa%20b&recursive=1",
  },
  // Images, personal views, push
  {
    call: ["uploadImageURL", "/api/projects/p1/icon", "https://img.example/a.png"],
    method: "PUT",
    url: "/api/projects/p1/icon",
    body: '{"url":"https://img.example/a.png"}',
    json: true,
  },
  { call: ["adoptGithubIcon", "p1"], method: "POST", url: "/api/projects/p1/icon/github" },
  { call: ["search", "a b"], method: "GET", url: "/api/search?q=a%20b" },
  { call: ["unread"], method: "GET", url: "/api/me/unread" },
  {
    call: ["pushUnsubscribe", "https://push.example/1"],
    method: "DELETE",
    url: "/api/push/subscriptions",
    body: '{"endpoint":"https://push.example/1"}',
    json: true,
  },
];

function invoke(client: Api, [name, ...args]: Call): Promise<unknown> {
  return (client[name] as (...a: unknown[]) => Promise<unknown>)(...args);
}

describe("the HTTP client built from the operation table", () => {
  let fetch: ReturnType<typeof installFakeFetch>;
  beforeEach(() => {
    fetch = installFakeFetch();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it.each(cases.map((c) => [`${c.call[0]} ${JSON.stringify(c.call.slice(1))}`, c] as const))(
    "%s",
    async (_, c) => {
      await invoke(createClient(BASE, "tok"), c.call);
      const seen = fetch.last();
      expect(seen.method).toBe(c.method);
      expect(seen.url).toBe(BASE + c.url);
      expect(seen.body).toBe(c.body);
      expect(seen.headers["content-type"]).toBe(c.json ? "application/json" : undefined);
      expect(seen.headers.authorization).toBe("Bearer tok");
    },
  );

  it("routes every case back to its operation with matchOperation", () => {
    for (const c of cases) {
      const path = c.url.split("?")[0] as string;
      const expected = c.call[0] === "uploadImageURL" ? "uploadProjectIcon" : c.call[0];
      expect(matchOperation(c.method, path)?.name, c.url).toBe(expected);
    }
    expect(matchOperation("GET", "/api/projects/p1/issues/key/AB%2F1")).toEqual({
      name: "issueByKey",
      params: { projectId: "p1", key: "AB/1" },
    });
    expect(matchOperation("GET", "/api/nothing/here")).toBeUndefined();
    expect(matchOperation("POST", "/api/projects/p1/overview")).toBeUndefined();
  });

  it("sends file uploads as a multipart form with the single field file", async () => {
    const file = new File(["png bytes"], "a.png", { type: "image/png" });
    await createClient(BASE, "tok").uploadAttachment("p1", file);
    const seen = fetch.last();
    expect(seen.method).toBe("POST");
    expect(seen.url).toBe(`${BASE}/api/projects/p1/attachments`);
    expect(seen.headers["content-type"]).toBeUndefined();
    const form = seen.body as FormData;
    expect(form).toBeInstanceOf(FormData);
    expect([...form.keys()]).toEqual(["file"]);
    expect(await (form.get("file") as File).text()).toBe("png bytes");
  });

  it("refuses an image-from-address upload to a path that is not an upload path", async () => {
    await expect(
      createClient(BASE, "tok").uploadImageURL("/api/auth/logout", "https://x"),
    ).rejects.toBeInstanceOf(ApiClientError);
    expect(fetch.seen).toHaveLength(0);
  });

  it("fills path parameters encoded, so an id cannot reach another path", async () => {
    await createClient(BASE).getProject("../auth/logout");
    expect(fetch.last().url).toBe(`${BASE}/api/projects/..%2Fauth%2Flogout`);
  });

  it("builds the attachment address without a request", () => {
    expect(createClient(BASE, "tok").attachmentURL("p1", "a1")).toBe(
      `${BASE}/api/projects/p1/attachments/a1/download`,
    );
    expect(createClient("").attachmentURL("p1", "a1")).toBe(
      "/api/projects/p1/attachments/a1/download",
    );
    expect(fetch.seen).toHaveLength(0);
  });

  it("passes the abort signal of health and session", async () => {
    const controller = new AbortController();
    fetch.respondWith(() => json({ status: "ok", version: "1.2.3" }));
    await createClient(BASE).health(controller.signal);
    expect(fetch.last().signal).toBe(controller.signal);
  });

  it("describes every operation with a local rule", () => {
    for (const [name, spec] of Object.entries(operations)) {
      const rule = spec.local as unknown;
      const ok =
        rule === "yes" ||
        rule === "no" ||
        (typeof rule === "object" && rule !== null && ("status" in rule || "answer" in rule));
      expect(ok, name).toBe(true);
    }
  });
});

describe("the request wrapper", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it.each([
    ["a JSON message", json({ error: { message: "Slow down" } }, 429), "Slow down"],
    [
      "an HTML body",
      new Response("<html>Too many</html>", {
        status: 429,
        headers: { "Content-Type": "text/html" },
      }),
      "HTTP 429",
    ],
    ["an empty body", new Response(null, { status: 502 }), "HTTP 502"],
    ["an error that is not an object", json({ error: "nope" }, 400), "HTTP 400"],
    ["an empty message", json({ error: { message: "" } }, 500), "HTTP 500"],
  ])("rejects an error answer with %s as ApiClientError", async (_, response, message) => {
    const status = response.status;
    installFakeFetch(() => response);
    const failure = await createClient(BASE)
      .listProjects()
      .catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiClientError);
    expect(failure).toMatchObject({ name: "ApiClientError", status, message });
  });

  it("resolves 204 with nothing and 200 with the parsed body", async () => {
    const fake = installFakeFetch(() => new Response(null, { status: 204 }));
    await expect(createClient(BASE).deleteTodo("t1")).resolves.toBeUndefined();
    fake.respondWith(() => json({ projects: [{ id: "p1" }] }));
    await expect(createClient(BASE).listProjects()).resolves.toEqual({ projects: [{ id: "p1" }] });
  });

  it("passes a network failure through unchanged", async () => {
    const offline = new TypeError("Failed to fetch");
    installFakeFetch(() => Promise.reject(offline));
    await expect(createClient(BASE).listProjects()).rejects.toBe(offline);
  });

  it("sends the bearer and no cookies with a token, cookies and no bearer without one", async () => {
    const fake = installFakeFetch();
    await createClient(BASE, "tok").logout();
    expect(fake.last().credentials).toBe("omit");
    expect(fake.last().headers.authorization).toBe("Bearer tok");

    await createClient("").logout();
    expect(fake.last().credentials).toBe("include");
    expect(fake.last().headers.authorization).toBeUndefined();
    expect(fake.last().url).toBe("/api/auth/logout");

    // Another origin without a token: still no cookies.
    await createClient("https://elsewhere.example").logout();
    expect(fake.last().credentials).toBe("omit");

    // The page's own origin written out counts as the page.
    await createClient(location.origin).logout();
    expect(fake.last().credentials).toBe("include");
  });

  it("drops trailing slashes of the base address", async () => {
    const fake = installFakeFetch(() => json({ projects: [] }));
    await createClient(`${BASE}//`).listProjects();
    expect(fake.last().url).toBe(`${BASE}/api/projects`);
  });
});
