// @vitest-environment node
import { describe, expect, it } from "vitest";
import { LOCAL_USER_ID, LOCAL_WORKSPACE_ID } from "../../src/core/records";
import { localDevice, settle } from "./support";

describe("session and workspace", () => {
  it("answers the one local user and workspace whatever the id", async () => {
    const { ops, store } = await localDevice();
    const { user, workspace } = store.document;
    expect(await ops.session()).toEqual({ user, workspaces: [workspace] });
    expect(await ops.listWorkspaces()).toEqual({ workspaces: [workspace] });
    expect(await ops.getWorkspace("anything")).toBe(workspace);
    expect(await ops.listWorkspaceMembers("anything")).toEqual({
      members: [{ user, role: "owner" }],
    });
    expect(user.id).toBe(LOCAL_USER_ID);
  });
});

describe("projects", () => {
  it.each([
    ["a name and no key", { name: "web" }, "WEB"],
    ["a short name", { name: "x" }, "X"],
    ["a key", { name: "website", key: "ab" }, "AB"],
    ["an empty key", { name: "mobile", key: "" }, "MOB"],
  ])("makes the key from %s", async (_case, input, key) => {
    const { ops } = await localDevice();
    expect((await ops.createProject(input)).key).toBe(key);
  });

  it("makes a project with its defaults, its counter and its conversation, and saves", async () => {
    const { device, ops, store } = await localDevice();
    const project = await ops.createProject({
      name: "Alpha",
      key: "alp",
      workspace_id: "someone-elses",
    });
    expect(project).toMatchObject({
      workspace_id: LOCAL_WORKSPACE_ID,
      key: "ALP",
      description: "",
      icon: null,
      color: null,
    });
    expect(project.id).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(store.document.counters[project.id]).toBe(0);
    expect(store.document.conversations).toEqual([
      expect.objectContaining({ project_id: project.id, kind: "project", issue_id: null }),
    ]);
    expect(await ops.getProject(project.id)).toBe(project);
    expect((await ops.listProjects()).projects).toEqual([project]);
    await settle(store);
    // Stored with its picture field written out, as null while there is no icon.
    expect((await device.storedDocument())?.projects).toEqual([{ ...project, icon_url: null }]);
  });

  it("refuses unknown projects where one is required", async () => {
    const { ops } = await localDevice();
    for (const call of [
      ops.getProject("nope"),
      ops.projectOverview("nope"),
      ops.setProjectStatuses("nope", null),
      ops.setProjectLocalPath("nope", "/x"),
    ]) {
      await expect(call).rejects.toMatchObject({ status: 404, message: "not found" });
    }
    // The project chat of an unknown project is not refused.
    await expect(ops.projectConversation("nope")).resolves.toMatchObject({ kind: "project" });
  });

  it("gives an overview with the last three messages of the project chat", async () => {
    const { ops } = await localDevice();
    const project = await ops.createProject({ name: "Alpha" });
    const chat = await ops.projectConversation(project.id);
    for (const body of ["1", "2", "3", "4"]) await ops.postMessage(chat.id, body);
    const issue = await ops.createIssue(project.id, { title: "x" });
    await ops.postMessage((await ops.getIssueConversation(issue.id)).id, "in the issue");
    const overview = await ops.projectOverview(project.id);
    expect(overview.project).toBe(project);
    expect(overview.counts).toEqual({ members: 1, messages: 4, conversations: 1 });
    expect(overview.recent_messages.map((m) => m.body)).toEqual(["2", "3", "4"]);
    expect(overview.issue_activity).toEqual([]);
  });

  it("sets and removes a project's own statuses and its folder path", async () => {
    const { ops } = await localDevice();
    const project = await ops.createProject({ name: "Alpha" });
    const own = [{ id: "open", label: "Open", color: "#111111" }];
    expect(await ops.setProjectStatuses(project.id, own)).toEqual({ statuses: own });
    expect(project.statuses).toEqual(own);
    expect(await ops.setProjectStatuses(project.id, null)).toEqual({ statuses: [] });
    expect(project).not.toHaveProperty("statuses");

    expect(await ops.setProjectLocalPath(project.id, "/srv/alpha")).toEqual({
      local_path: "/srv/alpha",
    });
    expect(await ops.setProjectLocalPath(project.id, null)).toEqual({ local_path: null });
  });
});

describe("search and mentionables", () => {
  async function seeded() {
    const local = await localDevice();
    const { ops } = local;
    const abc = await ops.createProject({ name: "Alpha", key: "ABC" });
    const web = await ops.createProject({ name: "Website" });
    const chat = await ops.projectConversation(abc.id);
    await ops.postMessage(chat.id, "Deploy ABC today");
    await ops.postMessage("unknown-conversation", "abc elsewhere");
    await ops.postMessage(chat.id, "unrelated");
    await ops.createIssue(abc.id, { title: "Login" });
    await ops.createIssue(web.id, { title: "Styles", description: "see abc notes" });
    await ops.createTodo(abc.id, "Write the ABC docs");
    await ops.createTodo(web.id, "other");
    return { ...local, abc, web };
  }

  it("finds a query in message bodies, issue keys and texts, project keys and todos", async () => {
    const { ops, abc, web } = await seeded();
    const results = await ops.search("abc");
    expect(results.messages.map((m) => [m.body, m.project_id, m.author])).toEqual([
      ["Deploy ABC today", abc.id, "You"],
      ["abc elsewhere", "", "You"],
    ]);
    expect(results.issues.map((i) => [i.key, i.project_id])).toEqual([
      ["ABC-1", abc.id],
      ["WEB-1", web.id],
    ]);
    expect(results.issues[0]).toEqual({
      id: expect.any(String),
      key: "ABC-1",
      title: "Login",
      status: "todo",
      priority: "medium",
      project_id: abc.id,
    });
    expect(results.projects).toEqual([abc]);
    expect(results.todos).toEqual([
      { id: expect.any(String), content: "Write the ABC docs", done: false, project_id: abc.id },
    ]);
  });

  it("matches everything with an empty query", async () => {
    const { ops } = await seeded();
    const results = await ops.search("");
    expect([
      results.messages.length,
      results.issues.length,
      results.projects.length,
      results.todos.length,
    ]).toEqual([3, 2, 2, 2]);
  });

  it("offers the local user and the project's issues for mentions", async () => {
    const { ops, abc } = await seeded();
    const found = await ops.mentionables(abc.id);
    expect(found.users).toEqual([{ id: LOCAL_USER_ID, name: "You", avatar_url: null }]);
    expect(found.agents).toEqual([]);
    expect(found.repos).toEqual([]);
    expect(found.issues).toEqual([
      {
        id: expect.any(String),
        key: "ABC-1",
        title: "Login",
        status: "todo",
        kind: "issue",
        repo: "",
        github_number: 0,
        url: "",
      },
    ]);
  });
});
