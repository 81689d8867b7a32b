import { describe, expect, it } from "vitest";
import {
  addMember,
  call,
  createProject,
  type Loose,
  manualClock,
  openEvents,
  register,
  start,
} from "./support";

async function team(clock?: ReturnType<typeof manualClock>) {
  const server = await start(clock ? { clock: clock.clock } : {});
  const ada = await register(server, "Ada");
  const bob = await register(server, "Bob");
  await addMember(server, ada, bob);
  const { project, chatId } = await createProject(server, ada, "ABC");
  const as = (who: typeof ada) => (method: string, path: string, body?: unknown) =>
    call(server, method, path, { token: who.token, body });
  return { server, ada, bob, project, chatId, byAda: as(ada), byBob: as(bob) };
}

describe("projects", () => {
  it("creates projects with upper-cased keys unique in the workspace", async () => {
    const { server, ada, byAda } = await team();
    const made = await byAda("POST", "/api/projects", {
      workspace_id: ada.workspaces[0]?.id,
      name: "Web",
      key: "",
    });
    expect(made.body).toMatchObject({ key: "WEB", description: "", icon: null, color: null });
    const lower = await byAda("POST", "/api/projects", {
      workspace_id: ada.workspaces[0]?.id,
      name: "X",
      key: "ops",
    });
    expect(lower.body.key).toBe("OPS");
    const twice = await byAda("POST", "/api/projects", {
      workspace_id: ada.workspaces[0]?.id,
      name: "Y",
      key: "OPS",
    });
    expect(twice.status).toBe(409);
    const bad = await byAda("POST", "/api/projects", {
      workspace_id: ada.workspaces[0]?.id,
      name: "Z",
      key: "A-1",
    });
    expect(bad.status).toBe(400);
    const eve = await register(server, "Eve");
    const elsewhere = await call(server, "POST", "/api/projects", {
      token: eve.token,
      body: { workspace_id: ada.workspaces[0]?.id, name: "Sneaky", key: "SNK" },
    });
    expect(elsewhere.status).toBe(404);
  });

  it("sets and resets statuses and answers the overview", async () => {
    const { project, chatId, byAda } = await team();
    const custom = [
      { id: "open", label: "Open", color: "#123456" },
      { id: "shipped", label: "Shipped", color: "#654321", closed: true },
    ];
    expect(
      (await byAda("PUT", `/api/projects/${project.id}/statuses`, { statuses: custom })).body,
    ).toEqual({ statuses: custom });
    expect((await byAda("GET", `/api/projects/${project.id}`)).body.statuses).toEqual(custom);
    expect(
      (await byAda("PUT", `/api/projects/${project.id}/statuses`, { statuses: null })).body,
    ).toEqual({ statuses: [] });
    expect((await byAda("GET", `/api/projects/${project.id}`)).body).not.toHaveProperty("statuses");
    expect(
      (await byAda("PUT", `/api/projects/${project.id}/statuses`, { statuses: [{ label: "x" }] }))
        .status,
    ).toBe(400);

    for (const body of ["one", "two", "three", "four"])
      await byAda("POST", `/api/conversations/${chatId}/messages`, { body });
    const overview = (await byAda("GET", `/api/projects/${project.id}/overview`)).body;
    expect(overview.counts).toEqual({ members: 2, messages: 4, conversations: 1 });
    expect(overview.recent_messages.map((m: Loose) => m.body)).toEqual(["two", "three", "four"]);
  });
});

describe("issues", () => {
  it("numbers issues per project and finds them by key in any case", async () => {
    const { server, ada, project, byAda } = await team();
    const first = await byAda("POST", `/api/projects/${project.id}/issues`, {
      title: "Crash on start",
      status: "backlog",
      priority: "none",
    });
    const second = await byAda("POST", `/api/projects/${project.id}/issues`, {
      title: "Slow search",
    });
    expect([first.body.number, first.body.key, first.body.status, first.body.priority]).toEqual([
      1,
      "ABC-1",
      "backlog",
      "none",
    ]);
    expect([second.body.key, second.body.status, second.body.priority]).toEqual([
      "ABC-2",
      "todo",
      "medium",
    ]);
    const other = await createProject(server, ada, "OPS");
    expect(
      (await byAda("POST", `/api/projects/${other.project.id}/issues`, { title: "x" })).body.key,
    ).toBe("OPS-1");

    expect((await byAda("GET", `/api/projects/${project.id}/issues/key/abc-2`)).body).toEqual({
      id: second.body.id,
      key: "ABC-2",
    });
    for (const key of ["ABC-9", "a/b c"]) {
      const path = `/api/projects/${project.id}/issues/key/${encodeURIComponent(key)}`;
      const missing = await byAda("GET", path);
      expect([key, missing.status, missing.body.error.message]).toEqual([key, 404, "not found"]);
    }

    const byQuery = await byAda("GET", `/api/projects/${project.id}/issues?q=abc-1`);
    expect(byQuery.body.issues.map((i: Loose) => i.key)).toEqual(["ABC-1"]);
    const byStatus = await byAda("GET", `/api/projects/${project.id}/issues?status=todo`);
    expect(byStatus.body.issues.map((i: Loose) => i.key)).toEqual(["ABC-2"]);
    expect((await byAda("POST", `/api/projects/${project.id}/issues`, { title: "" })).status).toBe(
      400,
    );
    expect(
      (await byAda("POST", `/api/projects/${project.id}/issues`, { title: "x", priority: "asap" }))
        .status,
    ).toBe(400);
  });

  it("updates fields one at a time, records activity and announces the change", async () => {
    const { bob, project, byAda, byBob, server } = await team();
    const issue = (await byAda("POST", `/api/projects/${project.id}/issues`, { title: "Crash" }))
      .body;
    const red = (
      await byAda("POST", `/api/projects/${project.id}/labels`, { name: "bug", color: "#ff0000" })
    ).body;
    const blue = (
      await byAda("POST", `/api/projects/${project.id}/labels`, { name: "ui", color: "#0000ff" })
    ).body;
    const events = await openEvents(server, bob.token);

    const path = `/api/issues/${issue.id}`;
    expect((await byBob("PATCH", path, { status: "in_progress" })).body.status).toBe("in_progress");
    expect(
      (await byAda("PATCH", path, { label_ids: [blue.id, "unknown", red.id] })).body.labels,
    ).toEqual([red, blue]);
    expect((await byAda("PATCH", path, { assignee_id: bob.user.id })).body.assignee).toMatchObject({
      kind: "user",
      id: bob.user.id,
      name: "Bob",
    });
    const stranger = await register(server, "Eve");
    expect((await byAda("PATCH", path, { assignee_id: stranger.user.id })).status).toBe(400);
    expect((await byAda("PATCH", path, { assignee_id: null })).body.assignee).toBeNull();

    const refused = await byAda("PATCH", path, { title: "Renamed", priority: "asap" });
    expect(refused.status).toBe(400);
    expect((await byAda("GET", path)).body.issue.title).toBe("Crash");

    const event = await events.next((e) => e.type === "issue.updated");
    expect(event.project_id).toBe(project.id);
    const detail = (await byAda("GET", path)).body;
    expect(detail.issue).not.toHaveProperty("activity");
    expect(detail.activity.map((a: Loose) => a.kind)).toEqual([
      "created",
      "status_changed",
      "field_changed",
      "field_changed",
      "field_changed",
    ]);
    expect(detail.activity[1]).toMatchObject({
      payload: { from: "todo", to: "in_progress" },
      actor: { name: "Bob" },
    });
  });

  it("turns a message into an issue and keeps one conversation per issue", async () => {
    const { chatId, byAda } = await team();
    const message = (
      await byAda("POST", `/api/conversations/${chatId}/messages`, { body: "y".repeat(200) })
    ).body;
    const issue = (await byAda("POST", `/api/messages/${message.id}/issue`)).body;
    expect(issue.title).toBe("y".repeat(80));
    expect(issue.description).toBe("y".repeat(200));
    const conversation = (await byAda("GET", `/api/issues/${issue.id}/conversation`)).body;
    expect(conversation).toMatchObject({ kind: "issue", issue_id: issue.id });
    expect((await byAda("GET", `/api/issues/${issue.id}/conversation`)).body.id).toBe(
      conversation.id,
    );
    expect((await byAda("GET", `/api/issues/${issue.id}`)).body.activity[0].kind).toBe(
      "from_message",
    );
  });
});

describe("todos, views and briefs", () => {
  it("links todos to issues and announces every change as todo.changed", async () => {
    const { bob, project, byAda, server } = await team();
    const issue = (await byAda("POST", `/api/projects/${project.id}/issues`, { title: "Crash" }))
      .body;
    const events = await openEvents(server, bob.token);
    const linked = (
      await byAda("POST", `/api/projects/${project.id}/todos`, {
        content: "repro",
        issue_id: issue.id,
      })
    ).body;
    expect(linked.issue).toEqual({ id: issue.id, key: "ABC-1" });
    const dangling = (
      await byAda("POST", `/api/projects/${project.id}/todos`, { content: "x", issue_id: "nope" })
    ).body;
    expect(dangling.issue).toEqual({ id: "nope", key: "" });

    const done = (await byAda("PATCH", `/api/todos/${linked.id}`, { done: true, status: "done" }))
      .body;
    expect(done).toMatchObject({ done: true, status: "done", issue: { key: "ABC-1" } });
    expect(
      (await byAda("PATCH", `/api/todos/${linked.id}`, { issue_id: null })).body,
    ).not.toHaveProperty("issue");
    expect((await byAda("PATCH", `/api/todos/${linked.id}`, { status: "later" })).status).toBe(400);
    expect((await byAda("DELETE", `/api/todos/${linked.id}`)).status).toBe(204);
    expect(
      (await byAda("GET", `/api/projects/${project.id}/todos`)).body.todos.map((t: Loose) => t.id),
    ).toEqual([dangling.id]);

    await events.next((e) => e.type === "todo.changed" && e.data.action === "deleted");
    expect(events.events.filter((e) => e.type === "todo.changed")).toHaveLength(5);
  });

  it("keeps status and agent on todos and names each change in its event type", async () => {
    const { bob, project, byAda, server } = await team();
    const events = await openEvents(server, bob.token);
    const path = `/api/projects/${project.id}/todos`;
    const made = (await byAda("POST", path, { content: "index the logs" })).body;
    expect(made).toMatchObject({ done: false, status: "todo" });
    expect(made).not.toHaveProperty("agent");
    const patch = async (body: unknown) =>
      (await byAda("PATCH", `/api/todos/${made.id}`, body)).body;

    // An agent picks the item up; the work list's `done` alone moves the status along.
    expect(await patch({ status: "in_progress", agent: { name: " Scout " } })).toMatchObject({
      done: false,
      status: "in_progress",
      agent: { name: "Scout" },
    });
    expect(await patch({ done: true })).toMatchObject({ done: true, status: "done" });
    expect(await patch({ done: false })).toMatchObject({ done: false, status: "todo" });
    expect(await patch({ status: "done" })).toMatchObject({ done: true, status: "done" });
    expect(await patch({ agent: null })).not.toHaveProperty("agent");
    for (const agent of [{}, { name: "" }, "Scout"]) {
      expect((await byAda("PATCH", `/api/todos/${made.id}`, { agent })).status).toBe(400);
    }
    await byAda("DELETE", `/api/todos/${made.id}`);

    await events.next((e) => e.type === "todo.changed" && e.data.action === "deleted");
    const types = events.events.map((e) => e.type).filter((t) => t.startsWith("todo."));
    expect(types).toEqual([
      "todo.created",
      "todo.changed",
      ...Array(5).fill(["todo.updated", "todo.changed"]).flat(),
      "todo.deleted",
      "todo.changed",
    ]);
    expect(events.events.every((e) => e.project_id === project.id)).toBe(true);
  });

  it("keeps saved filters and boards per project", async () => {
    const { project, byAda } = await team();
    const base = `/api/projects/${project.id}`;
    const view = (
      await byAda("POST", `${base}/filters`, { name: "Mine", filters: { chip: "mine", q: "" } })
    ).body;
    const board = (await byAda("POST", `${base}/boards`, { name: "Sprint", filters: {} })).body;
    expect((await byAda("GET", `${base}/filters`)).body).toEqual({ filters: [view] });
    expect((await byAda("GET", `${base}/boards`)).body).toEqual({ boards: [board] });
    expect((await byAda("DELETE", `${base}/filters/${view.id}`)).body).toEqual({ deleted: true });
    expect((await byAda("DELETE", `${base}/boards/unknown`)).body).toEqual({ deleted: true });
    expect((await byAda("GET", `${base}/filters`)).body).toEqual({ filters: [] });
    expect((await byAda("GET", `${base}/boards`)).body).toEqual({ boards: [board] });
  });

  it("lists briefs newest first with the project's policy and one conversation each", async () => {
    const time = manualClock();
    const { project, byAda } = await team(time);
    const base = `/api/projects/${project.id}`;
    expect((await byAda("GET", `${base}/briefs`)).body).toEqual({
      briefs: [],
      policy: "on_request",
    });
    const first = (
      await byAda("POST", `${base}/briefs`, { title: "Flow", summary: "s", scene: {} })
    ).body;
    time.advance(1000);
    const second = (await byAda("POST", `${base}/briefs`, { title: "Data", issue_id: "i1" })).body;
    expect(second).toMatchObject({
      status: "open",
      author_name: "Ada",
      summary: "",
      scene: {},
      issue_id: "i1",
    });
    expect((await byAda("GET", `${base}/briefs`)).body.briefs.map((b: Loose) => b.id)).toEqual([
      second.id,
      first.id,
    ]);
    expect(
      (await byAda("GET", `${base}/briefs?issue_id=i1`)).body.briefs.map((b: Loose) => b.id),
    ).toEqual([second.id]);

    expect((await byAda("PATCH", `/api/briefs/${first.id}`, { summary: "" })).body.summary).toBe(
      "",
    );
    expect(
      (await byAda("PATCH", `/api/briefs/${first.id}`, { status: "resolved" })).body.status,
    ).toBe("resolved");
    expect((await byAda("PATCH", `/api/briefs/${first.id}`, { status: "gone" })).status).toBe(400);
    const chat = (await byAda("GET", `/api/briefs/${first.id}/conversation`)).body;
    expect(chat).toMatchObject({ kind: "brief", brief_id: first.id, issue_id: null });
    expect((await byAda("GET", `/api/briefs/${first.id}/conversation`)).body.id).toBe(chat.id);
    expect((await byAda("GET", `/api/briefs/${first.id}`)).body.conversation_id).toBe(chat.id);

    expect((await byAda("POST", `${base}/brief-policy`, { policy: "never" })).body).toEqual({
      policy: "never",
    });
    expect((await byAda("GET", `${base}/briefs`)).body.policy).toBe("never");
    expect((await byAda("POST", `${base}/brief-policy`, { policy: "sometimes" })).status).toBe(400);
  });
});

describe("search", () => {
  it("finds messages, issues, projects and todos only in the reader's workspaces", async () => {
    const { server, chatId, project, byAda } = await team();
    await byAda("POST", `/api/conversations/${chatId}/messages`, { body: "Deploy on Friday" });
    await byAda("POST", `/api/projects/${project.id}/issues`, { title: "Deploy script" });
    await byAda("POST", `/api/projects/${project.id}/todos`, { content: "check deploy logs" });
    const eve = await register(server, "Eve");
    const theirs = await createProject(server, eve, "EVE");
    await call(server, "POST", `/api/conversations/${theirs.chatId}/messages`, {
      token: eve.token,
      body: { body: "deploy secrets" },
    });

    const found = (await byAda("GET", "/api/search?q=DEPLOY")).body;
    expect(found.messages.map((m: Loose) => [m.body, m.author, m.project_id])).toEqual([
      ["Deploy on Friday", "Ada", project.id],
    ]);
    expect(found.issues.map((i: Loose) => i.key)).toEqual(["ABC-1"]);
    expect(found.todos.map((t: Loose) => t.content)).toEqual(["check deploy logs"]);
    expect((await byAda("GET", "/api/search?q=abc")).body.projects.map((p: Loose) => p.id)).toEqual(
      [project.id],
    );
  });
});
