// @vitest-environment node
// Every change is written on its own. A change that forgot to save would otherwise hide behind
// the next change's write, so each operation here runs alone on a settled store and the test reads
// the database, not the memory.
import { describe, expect, it } from "vitest";
import type { LocalDocument } from "../../src/local/persistence";
import { localDevice, settle } from "./support";

type Ops = Awaited<ReturnType<typeof localDevice>>["ops"];

/** A project with one of each record the operations below change, written and settled. */
async function seeded() {
  const local = await localDevice();
  const { ops, store } = local;
  const project = await ops.createProject({ name: "Alpha", key: "abc" });
  const conversation = await ops.projectConversation(project.id);
  const message = await ops.postMessage(conversation.id, "first");
  const other = await ops.postMessage(conversation.id, "second");
  const issue = await ops.createIssue(project.id, { title: "Bug" });
  const todo = await ops.createTodo(project.id, "Write it");
  const view = await ops.createSavedFilter(project.id, { name: "Mine", filters: {} });
  const board = await ops.createBoard(project.id, { name: "Sprint", filters: {} });
  const brief = await ops.createBrief(project.id, { title: "Plan" });
  await settle(store);
  return {
    ...local,
    ids: { project, conversation, message, other, issue, todo, view, board, brief },
  };
}

type Seeded = Awaited<ReturnType<typeof seeded>>;
type Case = [
  name: string,
  change: (ops: Ops, s: Seeded["ids"]) => Promise<unknown>,
  stored: (doc: LocalDocument, s: Seeded["ids"]) => unknown,
];

const cases: Case[] = [
  [
    "createProject",
    (o) => o.createProject({ name: "Beta" }),
    (d) => d.projects.map((p) => p.name).includes("Beta"),
  ],
  [
    "setProjectStatuses",
    (o, s) => o.setProjectStatuses(s.project.id, [{ id: "open", label: "Open", color: "#00ff00" }]),
    (d, s) => d.projects.find((p) => p.id === s.project.id)?.statuses?.[0]?.id === "open",
  ],
  [
    "setProjectLocalPath",
    (o, s) => o.setProjectLocalPath(s.project.id, "/srv/alpha"),
    (d, s) => d.projects.find((p) => p.id === s.project.id)?.local_path === "/srv/alpha",
  ],
  [
    "postMessage",
    (o, s) => o.postMessage(s.conversation.id, "third"),
    (d) => d.messages.some((m) => m.body === "third"),
  ],
  [
    "editMessage",
    (o, s) => o.editMessage(s.message.id, "first, edited"),
    (d, s) => d.messages.find((m) => m.id === s.message.id)?.body === "first, edited",
  ],
  [
    "deleteMessage",
    (o, s) => o.deleteMessage(s.other.id),
    (d, s) => !d.messages.some((m) => m.id === s.other.id),
  ],
  [
    "clearConversation",
    (o, s) => o.clearConversation(s.conversation.id),
    (d) => d.messages.length === 0,
  ],
  [
    "createThread",
    (o, s) => o.createThread(s.message.id, "Side talk"),
    (d) => d.threads.length === 1,
  ],
  [
    "pinMessage",
    (o, s) => o.pinMessage(s.message.id, true),
    (d, s) => d.messages.find((m) => m.id === s.message.id)?.pinned_at != null,
  ],
  [
    "forwardMessage",
    async (o, s) => o.forwardMessage(s.message.id, (await o.createProject({ name: "Gamma" })).id),
    (d) => d.messages.some((m) => m.forwarded != null),
  ],
  [
    "toggleReaction",
    (o, s) => o.toggleReaction(s.message.id, "👍"),
    (d, s) => d.myReactions[s.message.id]?.[0] === "👍",
  ],
  [
    "createIssue",
    (o, s) => o.createIssue(s.project.id, { title: "Second" }),
    (d) => d.issues.length === 2,
  ],
  [
    "updateIssue",
    (o, s) => o.updateIssue(s.issue.id, { status: "done" }),
    (d, s) => d.issues.find((i) => i.id === s.issue.id)?.status === "done",
  ],
  [
    "createIssueFromMessage",
    (o, s) => o.createIssueFromMessage(s.message.id, "From chat"),
    (d) => d.issues.length === 2,
  ],
  [
    "createLabel",
    (o, s) => o.createLabel(s.project.id, { name: "bug", color: "#ff0000" }),
    (d, s) => d.labels[s.project.id]?.[0]?.name === "bug",
  ],
  ["createTodo", (o, s) => o.createTodo(s.project.id, "Another"), (d) => d.todos.length === 2],
  [
    "updateTodo",
    (o, s) => o.updateTodo(s.todo.id, { done: true }),
    (d, s) => d.todos.find((t) => t.id === s.todo.id)?.done === true,
  ],
  ["deleteTodo", (o, s) => o.deleteTodo(s.todo.id), (d) => d.todos.length === 0],
  [
    "createSavedFilter",
    (o, s) => o.createSavedFilter(s.project.id, { name: "Open", filters: {} }),
    (d, s) => d.savedFilters[s.project.id]?.length === 2,
  ],
  [
    "deleteSavedFilter",
    (o, s) => o.deleteSavedFilter(s.project.id, s.view.id),
    (d, s) => (d.savedFilters[s.project.id] ?? []).length === 0,
  ],
  [
    "createBoard",
    (o, s) => o.createBoard(s.project.id, { name: "Next", filters: {} }),
    (d, s) => d.boards[s.project.id]?.length === 2,
  ],
  [
    "deleteBoard",
    (o, s) => o.deleteBoard(s.project.id, s.board.id),
    (d, s) => (d.boards[s.project.id] ?? []).length === 0,
  ],
  [
    "createBrief",
    (o, s) => o.createBrief(s.project.id, { title: "Second plan" }),
    (d) => d.briefs.length === 2,
  ],
  [
    "updateBrief",
    (o, s) => o.updateBrief(s.brief.id, { status: "resolved" }),
    (d, s) => d.briefs.find((b) => b.id === s.brief.id)?.status === "resolved",
  ],
  [
    "setBriefPolicy",
    (o, s) => o.setBriefPolicy(s.project.id, "never"),
    (d, s) => d.projects.find((p) => p.id === s.project.id)?.brief_policy === "never",
  ],
];

describe("each change reaches the database on its own", () => {
  it.each(cases)("%s", async (_name, change, stored) => {
    const { device, store, ops, ids } = await seeded();
    const before = await device.storedDocument();
    expect(before && stored(before, ids)).toBeFalsy();

    await change(ops, ids);
    await settle(store);

    const after = await device.storedDocument();
    expect(after && stored(after, ids)).toBeTruthy();
  });
});
