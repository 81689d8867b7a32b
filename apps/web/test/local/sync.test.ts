// @vitest-environment node
// The copy of this device's workspace to a server, against a fake server client that records
// every call in order and answers with new ids.
import { describe, expect, it } from "vitest";
import type { Api } from "../../src/core/api/types";
import type { Attachment } from "../../src/core/records";
import { type SyncDependencies, syncToServer } from "../../src/local/sync";
import { localDevice } from "./support";

type Call = [string, ...unknown[]];

/** A server whose every operation records its call and answers `{ id: "s<n>" }`-like records. */
function fakeServer(options: { fail?: string; login?: unknown } = {}) {
  const calls: Call[] = [];
  const tokens: (string | undefined)[] = [];
  let next = 0;
  const todos: { id: string; content: string }[] = [];
  const client = (address: string, token?: string) =>
    new Proxy({} as Api, {
      get:
        (_target, name: string) =>
        async (...args: unknown[]) => {
          calls.push([name, ...args]);
          tokens.push(token);
          if (name === options.fail) throw new Error(`${name} refused at ${address}`);
          if (name === "login")
            return options.login ?? { token: "t1", user: {}, workspaces: [{ id: "w1" }] };
          const id = `s${++next}`;
          if (name === "createTodo") todos.push({ id, content: args[1] as string });
          if (name === "listTodos") return { todos: [...todos] };
          return { id };
        },
    });
  return { calls, tokens, client };
}

async function workspace() {
  const local = await localDevice();
  const { ops, store } = local;
  const alpha = await ops.createProject({ name: "Alpha", key: "ALP" });
  await ops.setProjectStatuses(alpha.id, [{ id: "todo", label: "To do", color: "#000" }]);
  await ops.createSavedFilter(alpha.id, { name: "Mine", filters: { chip: "mine" } });
  await ops.createBoard(alpha.id, { name: "Board", filters: {} });
  const chat = await ops.projectConversation(alpha.id);
  const kept = await ops.uploadAttachment(
    alpha.id,
    new File(["png"], "a.png", { type: "image/png" }),
  );
  const lost = await ops.uploadAttachment(alpha.id, new File(["gone"], "b.txt"));
  const first = await ops.postMessage(chat.id, "first", [kept.id, lost.id]);
  await ops.postMessage(chat.id, "reply to first", [], first.id);
  const doomed = await ops.postMessage(chat.id, "doomed");
  await ops.postMessage(chat.id, "reply to doomed", [], doomed.id);
  await ops.deleteMessage(doomed.id);
  // A reply to a message of another conversation (the issue's chat).
  const issue = await ops.createIssue(alpha.id, { title: "Bug", priority: "high" });
  const issueChat = await ops.getIssueConversation(issue.id);
  const elsewhere = await ops.postMessage(issueChat.id, "in the issue");
  await ops.postMessage(chat.id, "reply across", [], elsewhere.id);
  const done = await ops.createIssue(alpha.id, { title: "Done one" });
  await ops.updateIssue(done.id, { status: "done" });
  const todo = await ops.createTodo(alpha.id, "same");
  await ops.createTodo(alpha.id, "same");
  await ops.updateTodo(todo.id, { done: true });
  const brief = await ops.createBrief(alpha.id, {
    title: "Plan",
    summary: "s",
    issue_id: issue.id,
  });
  await ops.updateBrief(brief.id, { status: "resolved" });
  const comments = await ops.briefConversation(brief.id);
  const comment = await ops.postMessage(comments.id, "comment");
  await ops.postMessage(comments.id, "answer", [], comment.id);
  await ops.createProject({ name: "Beta", key: "BET" });
  return { ...local, store, lostId: lost.id };
}

function dependencies(
  store: SyncDependencies["store"],
  client: SyncDependencies["client"],
  missing: string,
): SyncDependencies {
  return {
    store,
    client,
    readAttachment: async (a: Attachment) =>
      a.id === missing ? undefined : new File(["x"], a.filename, { type: a.content_type }),
  };
}

describe("copying the workspace to a server", () => {
  it("replays everything in order, maps reply parents and leaves out a missing file", async () => {
    const { store, lostId } = await workspace();
    const server = fakeServer();
    const progress: string[] = [];
    const counts = await syncToServer(
      dependencies(store, server.client, lostId),
      "https://tovra.example//",
      "me@example.com",
      "secret",
      (text) => progress.push(text),
    );
    expect(counts).toEqual({ projects: 2, messages: 6, issues: 2, todos: 2, briefs: 1 });
    expect(server.calls[0]).toEqual(["login", { email: "me@example.com", password: "secret" }]);
    expect(server.tokens.slice(1).every((t) => t === "t1")).toBe(true);

    // Each call with the ids the fake server gave (s1, s2, ...).
    const named = server.calls.map(([name, ...args]) => [name, ...args]);
    expect(named.slice(1)).toEqual([
      ["createProject", { workspace_id: "w1", name: "Alpha", key: "ALP", description: "" }],
      ["setProjectStatuses", "s1", [{ id: "todo", label: "To do", color: "#000" }]],
      ["createSavedFilter", "s1", { name: "Mine", filters: { chip: "mine" } }],
      ["createBoard", "s1", { name: "Board", filters: {} }],
      ["projectConversation", "s1"],
      ["uploadAttachment", "s1", expect.any(File)],
      ["postMessage", "s5", "first", ["s6"], null],
      ["postMessage", "s5", "reply to first", undefined, "s7"],
      ["postMessage", "s5", "reply to doomed", undefined, null],
      ["postMessage", "s5", "reply across", undefined, null],
      ["createIssue", "s1", { title: "Bug", description: "", priority: "high" }],
      ["createIssue", "s1", { title: "Done one", description: "", priority: "medium" }],
      ["updateIssue", "s12", { status: "done" }],
      ["createTodo", "s1", "same"],
      ["listTodos", "s1"],
      ["updateTodo", "s14", { done: true }],
      ["createTodo", "s1", "same"],
      ["createBrief", "s1", { title: "Plan", summary: "s", scene: {}, issue_id: "s11" }],
      ["updateBrief", "s18", { status: "resolved" }],
      ["briefConversation", "s18"],
      ["postMessage", "s20", "comment", undefined, null],
      ["postMessage", "s20", "answer", undefined, "s21"],
      ["createProject", { workspace_id: "w1", name: "Beta", key: "BET", description: "" }],
      ["projectConversation", "s23"],
    ]);
    expect(progress).toEqual([
      "Signing in",
      "Project Alpha",
      ...Array(4).fill("Message in Alpha"),
      "Issue ALP-1",
      "Issue ALP-2",
      "Brief Plan",
      "Project Beta",
      "Done",
    ]);
    expect(store.document.synced_at).toMatch(/Z$/);
  });

  it.each([
    ["a refused sign-in", { fail: "login" }, "login refused at https://x"],
    [
      "an answer without a token",
      { login: { workspaces: [{ id: "w" }] } },
      "server did not return a token",
    ],
    [
      "an account without a workspace",
      { login: { token: "t", workspaces: [] } },
      "account has no workspace",
    ],
    ["the first failing step", { fail: "createIssue" }, "createIssue refused at https://x"],
  ])("ends at %s with its message, marking nothing synced", async (_case, options, message) => {
    const { store, lostId } = await workspace();
    const before = structuredClone(store.document);
    const server = fakeServer(options);
    await expect(
      syncToServer(dependencies(store, server.client, lostId), "https://x/", "e", "p"),
    ).rejects.toThrow(message);
    expect(store.document.synced_at).toBeUndefined();
    expect(store.document).toEqual(before);
    // Nothing is tried after the failing call.
    const failing = (options as { fail?: string }).fail;
    const failedAt = server.calls.findIndex(([name]) => name === failing);
    if (failedAt >= 0) expect(server.calls).toHaveLength(failedAt + 1);
  });
});
