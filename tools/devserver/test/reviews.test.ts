import { describe, expect, it } from "vitest";
import { addMember, call, createProject, openEvents, register, start } from "./support";

const submission = (projectId: string, extra: Record<string, unknown> = {}) => ({
  project_id: projectId,
  agent: { name: "Builder" },
  title: "Add the export button",
  summary: "Adds **export**.",
  files: [{ path: "src/export.ts", status: "added", additions: 10 }],
  actions: [{ kind: "secret", label: "Set EXPORT_KEY" }],
  ...extra,
});

async function team() {
  const server = await start();
  const ada = await register(server, "Ada Lovelace");
  const bob = await register(server, "Bob Stone");
  await addMember(server, ada, bob);
  const { project } = await createProject(server, ada, "WEB");
  return { server, ada, bob, project };
}

describe("agent reviews", () => {
  it("a submitted review is announced, counted as pending and awaits every member", async () => {
    const { server, ada, bob, project } = await team();
    const events = await openEvents(server, bob.token);
    const made = await call(server, "POST", "/api/agent/reviews", {
      token: ada.token,
      body: submission(project.id),
    });
    expect(made.status).toBe(201);
    expect(made.body).toMatchObject({ status: "pending", agent: { name: "Builder" } });
    const event = await events.next((e) => e.type === "review.created");
    expect(event).toMatchObject({ project_id: project.id, data: { review: { id: made.body.id } } });

    const unread = await call(server, "GET", "/api/me/unread", { token: bob.token });
    expect(unread.body.reviews).toEqual({ [project.id]: 1 });
    const mine = await call(server, "GET", "/api/me/reviews", { token: bob.token });
    expect(mine.body.reviews).toMatchObject([
      { id: made.body.id, project_name: "Project WEB", project_key: "WEB" },
    ]);
    const listed = await call(server, "GET", `/api/projects/${project.id}/reviews`, {
      token: bob.token,
    });
    expect(listed.body).toMatchObject({ pending: 1, reviews: [{ id: made.body.id }] });
  });

  it("responding records the verdict once and filters by status", async () => {
    const { server, ada, bob, project } = await team();
    const made = await call(server, "POST", "/api/agent/reviews", {
      token: ada.token,
      body: submission(project.id),
    });
    const events = await openEvents(server, ada.token);
    const path = `/api/reviews/${made.body.id}/respond`;

    const cases = [
      { body: { status: "changes_requested", response: "  " }, status: 400 },
      { body: { status: "maybe" }, status: 400 },
      { body: { status: "changes_requested", response: " Split it. " }, status: 200 },
      { body: { status: "approved" }, status: 409 },
    ];
    for (const c of cases) {
      const res = await call(server, "POST", path, { token: bob.token, body: c.body });
      expect([c.body, res.status]).toEqual([c.body, c.status]);
    }
    const responded = await events.next((e) => e.type === "review.responded");
    expect(responded.data.review).toMatchObject({
      status: "changes_requested",
      response: "Split it.",
      responder: { name: "Bob Stone" },
    });

    const byStatus = async (status: string) =>
      (
        await call(server, "GET", `/api/projects/${project.id}/reviews?status=${status}`, {
          token: ada.token,
        })
      ).body;
    expect(await byStatus("approved")).toEqual({ reviews: [], pending: 0 });
    expect((await byStatus("changes_requested")).reviews).toHaveLength(1);
    expect((await call(server, "GET", "/api/me/reviews", { token: ada.token })).body).toEqual({
      reviews: [],
    });
  });

  it("links reviews to issues and keeps them from outsiders", async () => {
    const { server, ada, project } = await team();
    const issue = await call(server, "POST", `/api/projects/${project.id}/issues`, {
      token: ada.token,
      body: { title: "Export" },
    });
    const made = await call(server, "POST", "/api/agent/reviews", {
      token: ada.token,
      body: submission(project.id, { issue: issue.body.key }),
    });
    expect(made.body.issue).toEqual({ id: issue.body.id, key: issue.body.key });
    const forIssue = await call(server, "GET", `/api/issues/${issue.body.id}/reviews`, {
      token: ada.token,
    });
    expect(forIssue.body.reviews.map((r: { id: string }) => r.id)).toEqual([made.body.id]);

    const outsider = await register(server, "Eve Outside");
    for (const [method, path] of [
      ["GET", `/api/issues/${issue.body.id}/reviews`],
      ["GET", `/api/reviews/${made.body.id}`],
      ["POST", `/api/reviews/${made.body.id}/respond`],
    ] as const) {
      const res = await call(server, method, path, {
        token: outsider.token,
        body: method === "POST" ? { status: "approved" } : undefined,
      });
      expect([path, res.status]).toEqual([path, 404]);
    }
  });

  it("refuses malformed submissions with the faulty member named", async () => {
    const { server, ada, project } = await team();
    const cases: [Record<string, unknown>, string][] = [
      [{ agent: undefined }, "agent is required"],
      [{ title: " " }, "title must not be empty"],
      [{ files: [{ path: "a", additions: -1 }] }, "files[0].additions"],
      [{ actions: [{ kind: "rocket", label: "x" }] }, "actions[0].kind"],
      [{ links: [{ label: "x", url: "javascript:alert(1)" }] }, "links[0].url"],
      [{ issue: "WEB-99" }, "WEB-99"],
    ];
    for (const [extra, message] of cases) {
      const res = await call(server, "POST", "/api/agent/reviews", {
        token: ada.token,
        body: submission(project.id, extra),
      });
      expect(res.status).toBe(400);
      expect(res.body.error.message).toContain(message);
    }
  });
});

describe("push subscriptions", () => {
  it("offers an ephemeral P-256 key and keeps one subscription per endpoint", async () => {
    const { server, ada } = await team();
    const keys = await call(server, "GET", "/api/push/vapid");
    expect(keys.body).toMatchObject({ enabled: true, ephemeral: true });
    const raw = Buffer.from(keys.body.public_key, "base64url");
    expect([raw.length, raw[0]]).toEqual([65, 4]);

    const endpoint = "https://push.example.com/send/abc";
    const body = { endpoint, keys: { p256dh: "p", auth: "a" } };
    for (let i = 0; i < 2; i++) {
      const res = await call(server, "PUT", "/api/push/subscriptions", { token: ada.token, body });
      expect(res.body).toEqual({ subscribed: true });
    }
    expect(server.store.state.push_subscriptions[ada.user.id]).toMatchObject([
      { endpoint, p256dh: "p", auth: "a" },
    ]);
    const bad = await call(server, "PUT", "/api/push/subscriptions", {
      token: ada.token,
      body: { endpoint: "file:///etc/passwd" },
    });
    expect(bad.status).toBe(400);
    const gone = await call(server, "DELETE", "/api/push/subscriptions", {
      token: ada.token,
      body: { endpoint },
    });
    expect(gone.body).toEqual({ subscribed: false });
    expect(server.store.state.push_subscriptions[ada.user.id]).toEqual([]);
  });
});
