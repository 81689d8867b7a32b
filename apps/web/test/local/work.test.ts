// @vitest-environment node
import { describe, expect, it } from "vitest";
import { LOCAL_USER_ID } from "../../src/core/records";
import { localDevice, settle } from "./support";

async function project(key = "abc") {
  const local = await localDevice();
  const p = await local.ops.createProject({ name: "Alpha", key });
  return { ...local, project: p };
}

describe("issues", () => {
  it("numbers issues per project and never reuses a number", async () => {
    const { ops, store, project: p } = await project();
    const other = await ops.createProject({ name: "web" });
    const first = await ops.createIssue(p.id, { title: "One" });
    const second = await ops.createIssue(p.id, {
      title: "Two",
      description: "d",
      priority: "high",
    });
    const elsewhere = await ops.createIssue(other.id, { title: "Other" });
    expect([first.key, second.key, elsewhere.key]).toEqual(["ABC-1", "ABC-2", "WEB-1"]);
    expect(first).toMatchObject({
      number: 1,
      status: "todo",
      priority: "medium",
      description: "",
      assignee: null,
      labels: [],
    });
    expect(first.created_at).toBe(first.updated_at);
    expect(second).toMatchObject({ number: 2, description: "d", priority: "high" });

    // Removing the newest issue does not hand its number out again.
    store.document.issues = store.document.issues.filter((i) => i.id !== second.id);
    expect((await ops.createIssue(p.id, { title: "Three" })).key).toBe("ABC-3");
    await expect(ops.createIssue("missing", { title: "x" })).rejects.toMatchObject({
      status: 404,
      message: "not found",
    });
    expect(store.document.counters.missing).toBeUndefined();
  });

  it("takes the status, assignee and labels the new-issue form sends", async () => {
    const { ops, project: p } = await project();
    const bug = await ops.createLabel(p.id, { name: "bug", color: "#ff0000" });
    const issue = await ops.createIssue(p.id, {
      title: "Picked",
      status: "in_progress",
      priority: "low",
      assignee_id: LOCAL_USER_ID,
      label_ids: [bug.id, "unknown"],
    });
    expect(issue.status).toBe("in_progress");
    expect(issue.assignee).toMatchObject({ kind: "user", id: LOCAL_USER_ID, name: "You" });
    expect(issue.labels).toEqual([bug]);
  });

  it.each([
    ["abc-1", "ABC-1"],
    ["ABC-1", "ABC-1"],
    ["Abc-2", "ABC-2"],
  ])("finds %s by key", async (key, expected) => {
    const { ops, project: p } = await project();
    await ops.createIssue(p.id, { title: "One" });
    await ops.createIssue(p.id, { title: "Two" });
    expect((await ops.issueByKey(p.id, key)).key).toBe(expected);
  });

  it.each([
    ["a number that does not exist", "ABC-9", undefined],
    ["another project's issue", "ABC-1", "other"],
  ])("refuses %s", async (_case, key, projectId) => {
    const { ops, project: p } = await project();
    await ops.createIssue(p.id, { title: "One" });
    await expect(ops.issueByKey(projectId ?? p.id, key)).rejects.toMatchObject({
      status: 404,
      message: "not found",
    });
  });

  it.each([
    ["no filter", {}, ["ABC-1", "ABC-2", "ABC-3"]],
    ["empty filters", { status: "", label: "", q: "" }, ["ABC-1", "ABC-2", "ABC-3"]],
    ["status", { status: "done" }, ["ABC-2"]],
    ["label name", { label: "bug" }, ["ABC-1", "ABC-3"]],
    ["text in a key, in any case", { q: "abc-3" }, ["ABC-3"]],
    ["text in a description", { q: "CRASH" }, ["ABC-1"]],
    ["status and label together", { status: "todo", label: "bug" }, ["ABC-1", "ABC-3"]],
    ["the assignee is not applied", { assignee: "someone" }, ["ABC-1", "ABC-2", "ABC-3"]],
  ])("lists issues filtered by %s", async (_case, filters, keys) => {
    const { ops, project: p } = await project();
    const bug = await ops.createLabel(p.id, { name: "bug", color: "#ff0000" });
    await ops.createIssue(p.id, { title: "Login", description: "It will crash" });
    const done = await ops.createIssue(p.id, { title: "Docs" });
    await ops.createIssue(p.id, { title: "Other" });
    const [one, , three] = (await ops.listIssues(p.id)).issues;
    await ops.updateIssue(done.id, { status: "done" });
    await ops.updateIssue(one?.id ?? "", { label_ids: [bug.id] });
    await ops.updateIssue(three?.id ?? "", { label_ids: [bug.id] });
    expect((await ops.listIssues(p.id, filters)).issues.map((i) => i.key)).toEqual(keys);
  });

  it("updates fields, the assignee and labels in the project's order", async () => {
    const { ops, project: p } = await project();
    const [a, b, c] = [
      await ops.createLabel(p.id, { name: "a", color: "#000001" }),
      await ops.createLabel(p.id, { name: "b", color: "#000002" }),
      await ops.createLabel(p.id, { name: "c", color: "#000003" }),
    ];
    const issue = await ops.createIssue(p.id, { title: "Old" });
    await ops.updateIssue(issue.id, { title: "New", priority: "urgent" });
    expect(issue).toMatchObject({ title: "New", priority: "urgent", key: "ABC-1" });
    expect(issue.updated_at > issue.created_at).toBe(true);

    await ops.updateIssue(issue.id, { label_ids: [c?.id ?? "", "nope", a?.id ?? ""] });
    expect(issue.labels.map((l) => l.name)).toEqual(["a", "c"]);
    await ops.updateIssue(issue.id, { label_ids: [] });
    expect(issue.labels).toEqual([]);
    expect(b).toBeDefined();

    await ops.updateIssue(issue.id, { assignee_id: LOCAL_USER_ID });
    expect(issue.assignee?.id).toBe(LOCAL_USER_ID);
    await ops.updateIssue(issue.id, { title: "Kept assignee" });
    expect(issue.assignee?.id).toBe(LOCAL_USER_ID);
    await ops.updateIssue(issue.id, { assignee_id: "someone-else" });
    expect(issue.assignee).toBeNull();
    await expect(ops.updateIssue("nope", { title: "x" })).rejects.toMatchObject({ status: 404 });
  });

  it("answers an issue with an empty activity list", async () => {
    const { ops, project: p } = await project();
    const issue = await ops.createIssue(p.id, { title: "One" });
    expect(await ops.getIssue(issue.id)).toEqual({ issue, activity: [] });
    await expect(ops.getIssue("nope")).rejects.toMatchObject({ status: 404 });
    await expect(ops.getIssueConversation("nope")).rejects.toMatchObject({ status: 404 });
  });

  it("makes an issue from a message without copying the message", async () => {
    const { ops, store, project: p } = await project();
    const chat = await ops.projectConversation(p.id);
    const body = `${"word ".repeat(40)}`;
    const message = await ops.postMessage(chat.id, body);
    const untitled = await ops.createIssueFromMessage(message.id);
    expect(untitled).toMatchObject({ title: body.slice(0, 80), description: body, key: "ABC-1" });
    const titled = await ops.createIssueFromMessage(message.id, "Named");
    expect(titled.title).toBe("Named");
    expect(store.document.messages).toHaveLength(1);
    await expect(ops.createIssueFromMessage("nope")).rejects.toMatchObject({ status: 404 });
    const stray = await ops.postMessage("unknown-conversation", "x");
    await expect(ops.createIssueFromMessage(stray.id)).rejects.toMatchObject({ status: 404 });
  });

  it("lists labels per project in creation order", async () => {
    const { ops, project: p } = await project();
    expect(await ops.listLabels(p.id)).toEqual({ labels: [] });
    await ops.createLabel(p.id, { name: "z", color: "#000000" });
    await ops.createLabel(p.id, { name: "a", color: "#ffffff" });
    await ops.createLabel("elsewhere", { name: "other", color: "#ffffff" });
    expect((await ops.listLabels(p.id)).labels.map((l) => l.name)).toEqual(["z", "a"]);
  });
});

describe("todos", () => {
  it("links, relinks, keeps and unlinks an issue", async () => {
    const { ops, project: p } = await project();
    const one = await ops.createIssue(p.id, { title: "One" });
    const two = await ops.createIssue(p.id, { title: "Two" });
    const plain = await ops.createTodo(p.id, "plain");
    expect(plain).not.toHaveProperty("issue");
    expect(plain).toMatchObject({ done: false, content: "plain", project_id: p.id });

    const todo = await ops.createTodo(p.id, "linked", one.id);
    expect(todo.issue).toEqual({ id: one.id, key: "ABC-1" });
    await ops.updateTodo(todo.id, { issue_id: two.id });
    expect(todo.issue).toEqual({ id: two.id, key: "ABC-2" });
    await ops.updateTodo(todo.id, { done: true });
    expect(todo).toMatchObject({ done: true, issue: { key: "ABC-2" } });
    await ops.updateTodo(todo.id, { issue_id: null });
    expect(todo).not.toHaveProperty("issue");
    await ops.updateTodo(todo.id, { issue_id: one.id });
    await ops.updateTodo(todo.id, { issue_id: "" });
    expect(todo).not.toHaveProperty("issue");

    const dangling = await ops.createTodo(p.id, "dangling", "no-such-issue");
    expect(dangling.issue).toEqual({ id: "no-such-issue", key: "" });
  });

  it("applies only the keys it knows and lists, deletes quietly", async () => {
    const { ops, project: p } = await project();
    const a = await ops.createTodo(p.id, "a");
    await ops.createTodo("elsewhere", "b");
    const updated = await ops.updateTodo(a.id, { content: "A", status: "in_progress" });
    expect(updated).toBe(a);
    expect(a).toMatchObject({ content: "A", done: false });
    expect(a).not.toHaveProperty("status");
    expect((await ops.listTodos(p.id)).todos.map((t) => t.content)).toEqual(["A"]);
    await ops.deleteTodo(a.id);
    await expect(ops.deleteTodo(a.id)).resolves.toBeUndefined();
    expect((await ops.listTodos(p.id)).todos).toEqual([]);
    await expect(ops.updateTodo(a.id, { done: true })).rejects.toMatchObject({ status: 404 });
  });
});

describe("saved views and board views", () => {
  it("keeps views per project and deletes them quietly", async () => {
    const { ops, project: p } = await project();
    const open = await ops.createSavedFilter(p.id, {
      name: "Open",
      filters: { chip: "open", q: "" },
    });
    await ops.createSavedFilter(p.id, { name: "Mine", filters: { chip: "mine" } });
    const board = await ops.createBoard(p.id, { name: "Board", filters: {} });
    await ops.createBoard("elsewhere", { name: "Other", filters: { status: "done" } });
    expect((await ops.listSavedFilters(p.id)).filters.map((f) => f.name)).toEqual(["Open", "Mine"]);
    expect(await ops.deleteSavedFilter(p.id, open.id)).toEqual({ deleted: true });
    expect(await ops.deleteSavedFilter(p.id, open.id)).toEqual({ deleted: true });
    expect(await ops.deleteSavedFilter("nothing-here", "x")).toEqual({ deleted: true });
    expect((await ops.listSavedFilters(p.id)).filters.map((f) => f.name)).toEqual(["Mine"]);
    expect((await ops.listBoards(p.id)).boards).toEqual([board]);
    expect(await ops.deleteBoard(p.id, board.id)).toEqual({ deleted: true });
    expect((await ops.listBoards(p.id)).boards).toEqual([]);
    expect((await ops.listBoards("elsewhere")).boards).toHaveLength(1);
  });
});

describe("briefs", () => {
  it("makes a brief with its defaults and lists the newest first with the policy", async () => {
    const { ops, project: p } = await project();
    const issue = await ops.createIssue(p.id, { title: "One" });
    const first = await ops.createBrief(p.id, { title: "First" } as never);
    const second = await ops.createBrief(p.id, {
      title: "Second",
      summary: "s",
      issue_id: issue.id,
      scene: {},
    });
    expect(first).toMatchObject({
      issue_id: null,
      summary: "",
      scene: {},
      status: "open",
      author_name: "You",
    });
    expect(first).not.toHaveProperty("updated_at");
    let listed = await ops.listBriefs(p.id);
    expect(listed.briefs.map((b) => b.title)).toEqual(["Second", "First"]);
    expect(listed.policy).toBe("on_request");
    expect((await ops.listBriefs(p.id, issue.id)).briefs).toEqual([second]);

    await ops.setBriefPolicy(p.id, "pre_merge");
    listed = await ops.listBriefs(p.id);
    expect(listed.policy).toBe("pre_merge");
    expect((await ops.listBriefs("unknown")).policy).toBe("on_request");
    await expect(ops.setBriefPolicy("unknown", "never")).rejects.toMatchObject({ status: 404 });
  });

  it("keeps stored order for equal or missing times", async () => {
    const { ops, store, project: p } = await project();
    for (const title of ["a", "b", "c"])
      await ops.createBrief(p.id, { title, summary: "", scene: {} });
    const [a, b, c] = store.document.briefs;
    if (!a || !b || !c) throw new Error("three briefs expected");
    a.created_at = "2024-01-01T00:00:00.000Z";
    b.created_at = "2024-01-01T00:00:00.000Z";
    delete (c as Partial<typeof c>).created_at;
    expect((await ops.listBriefs(p.id)).briefs.map((x) => x.title)).toEqual(["a", "b", "c"]);
  });

  it.each([
    ["an empty summary clears it", { summary: "" }, { summary: "", title: "T" }],
    ["a null summary leaves it", { summary: null }, { summary: "keep", title: "T" }],
    [
      "null everywhere changes nothing",
      { title: null, status: null, scene: null },
      { title: "T", status: "open" },
    ],
    [
      "status and scene replace",
      { status: "resolved", scene: { type: "excalidraw" } },
      { status: "resolved", scene: { type: "excalidraw" } },
    ],
  ])("updates a brief: %s", async (_case, changes, expected) => {
    const { ops, project: p } = await project();
    const brief = await ops.createBrief(p.id, { title: "T", summary: "keep", scene: {} });
    const updated = await ops.updateBrief(brief.id, changes as never);
    expect(updated).toMatchObject(expected);
    expect(updated.updated_at).toMatch(/Z$/);
    await expect(ops.updateBrief("nope", {})).rejects.toMatchObject({ status: 404 });
  });

  it("makes the comment conversation once, with the brief's issue", async () => {
    const { device, ops, store, project: p } = await project();
    const issue = await ops.createIssue(p.id, { title: "One" });
    const brief = await ops.createBrief(p.id, {
      title: "T",
      summary: "",
      issue_id: issue.id,
      scene: {},
    });
    const conversation = await ops.briefConversation(brief.id);
    expect(conversation).toMatchObject({
      project_id: p.id,
      kind: "brief",
      issue_id: issue.id,
      brief_id: brief.id,
    });
    expect(await ops.briefConversation(brief.id)).toBe(conversation);
    expect(brief.conversation_id).toBe(conversation.id);
    // The issue's own chat is still a different conversation.
    expect((await ops.getIssueConversation(issue.id)).id).not.toBe(conversation.id);
    await expect(ops.briefConversation("nope")).rejects.toMatchObject({ status: 404 });
    await expect(ops.getBrief("nope")).rejects.toMatchObject({ status: 404 });

    await settle(store);
    const again = await device.open();
    expect(again.document.briefs[0]?.conversation_id).toBe(conversation.id);
  });
});
