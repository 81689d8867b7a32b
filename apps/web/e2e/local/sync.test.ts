// Copying an offline workspace to the stand-in server from the settings page: everything built on
// this device is found on the server afterwards; a wrong password copies nothing.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { acmeTeam } from "../support/accounts";
import { type Running, startDevserver } from "../support/harness";
import { type OfflineJourney, startOfflineJourney } from "../support/offline-journey";

const ADA = "token-ada-sync";

/** Adds a second project, a chat with a reply and an image, issues, todos and a brief on an issue. */
async function buildWorkspace(page: Page, projectId: string): Promise<void> {
  await page.evaluate(async (projectId) => {
    const done = <T>(request: IDBRequest<T>) =>
      new Promise<T>((ok, fail) => {
        request.onsuccess = () => ok(request.result);
        request.onerror = () => fail(request.error);
      });
    const db = await done(indexedDB.open("tovra-local"));
    const tx = db.transaction(["kv", "blobs"], "readwrite");
    const kv = tx.objectStore("kv");
    // biome-ignore lint/suspicious/noExplicitAny: the stored document, written as the store keeps it
    const doc: any = await done(kv.get("doc"));
    const at = (minute: number) => `2024-03-01T10:${String(minute).padStart(2, "0")}:00.000Z`;
    const author = { kind: "user", id: doc.user.id, name: doc.user.name, avatar_url: null };
    const chat = doc.conversations.find(
      (c: { project_id: string; kind: string }) =>
        c.project_id === projectId && c.kind === "project",
    );
    const project = doc.projects.find((p: { id: string }) => p.id === projectId);
    project.statuses = [
      { id: "todo", label: "To do", color: "#64748b", closed: false },
      { id: "doing", label: "Doing", color: "#0ea5e9", closed: false },
      { id: "done", label: "Done", color: "#16a34a", closed: true },
    ];
    const png = Uint8Array.from(
      atob(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
      ),
      (c) => c.charCodeAt(0),
    );
    const image = {
      id: crypto.randomUUID(),
      project_id: projectId,
      filename: "dot.png",
      content_type: "image/png",
      size_bytes: png.length,
      created_at: at(1),
      url: "",
    };
    tx.objectStore("blobs").put(new Blob([png], { type: "image/png" }), image.id);
    doc.attachments[image.id] = image;
    const message = (
      id: string,
      conversation: string,
      body: string,
      minute: number,
      extra = {},
    ) => ({
      id,
      conversation_id: conversation,
      author,
      body,
      tags: [],
      parent: null,
      attachments: [],
      reactions: [],
      created_at: at(minute),
      edited_at: null,
      agent_read: false,
      ...extra,
    });
    const { url: _url, ...shown } = image;
    doc.messages.push(
      message("m-kickoff", chat.id, "Kickoff with a picture", 1, { attachments: [shown] }),
      message("m-reply", chat.id, "A reply to the kickoff", 2, {
        parent: {
          id: "m-kickoff",
          author: "You",
          preview: "Kickoff with a picture",
          deleted: false,
        },
      }),
    );
    const issue = (id: string, n: number, title: string, status: string) => ({
      id,
      project_id: projectId,
      number: n,
      key: `${project.key}-${n}`,
      title,
      description: "",
      status,
      priority: "medium",
      assignee: null,
      labels: [],
      created_at: at(n),
      updated_at: at(n),
    });
    doc.issues.push(
      issue("i-1", 1, "Open the shed", "todo"),
      issue("i-2", 2, "Oil the hinges", "doing"),
      issue("i-3", 3, "Sweep the floor", "done"),
    );
    doc.counters[projectId] = 3;
    const todo = (content: string, done: boolean) => ({
      id: crypto.randomUUID(),
      project_id: projectId,
      content,
      done,
      created_at: at(5),
      updated_at: at(5),
    });
    doc.todos.push(todo("Buy oil", true), todo("Find the key", false));
    const comments = {
      id: crypto.randomUUID(),
      project_id: projectId,
      kind: "brief",
      issue_id: "i-2",
      brief_id: "b-1",
      created_at: at(6),
    };
    doc.conversations.push(comments);
    doc.messages.push(message("m-comment", comments.id, "Which oil?", 7));
    doc.briefs.push({
      id: "b-1",
      project_id: projectId,
      issue_id: "i-2",
      title: "Hinge plan",
      summary: "Oil then test",
      scene: {},
      status: "resolved",
      author_name: "You",
      created_at: at(6),
      conversation_id: comments.id,
    });
    doc.savedFilters[projectId] = [{ id: "f-1", name: "Open ones", filters: { chip: "open" } }];
    doc.boards[projectId] = [{ id: "v-1", name: "Hinges board", filters: { q: "hinge" } }];
    const second = { ...project, id: crypto.randomUUID(), key: "YRD", name: "Yard" };
    delete second.statuses;
    doc.projects.push(second);
    kv.put(doc, "doc");
    await new Promise<void>((ok, fail) => {
      tx.oncomplete = () => ok();
      tx.onerror = () => fail(tx.error);
    });
    db.close();
  }, projectId);
}

describe("copying an offline workspace to a server", () => {
  let server: Running;
  let journey: OfflineJourney;
  let page: Page;

  // biome-ignore lint/suspicious/noExplicitAny: answers are read as the server sends them
  async function call(path: string): Promise<any> {
    const res = await fetch(server.url + path, { headers: { Authorization: `Bearer ${ADA}` } });
    if (!res.ok) throw new Error(`${path}: ${res.status}`);
    return res.json();
  }

  beforeAll(async () => {
    [server, journey] = await Promise.all([
      startDevserver({ seed: acmeTeam({ ada: ADA, bob: "token-bob-sync" }) }),
      startOfflineJourney(),
    ]);
    page = journey.page;
    page.setDefaultTimeout(20_000);
  });
  afterAll(async () => {
    await journey?.stop();
    await server?.stop();
  });

  const form = () => page.getByRole("form", { name: "Sync to server" });
  async function sync(password: string) {
    await form().getByLabel("Server URL").fill(`${server.url}/`);
    await form().getByLabel("Account email").fill("ada@example.com");
    await form().getByLabel("Account password").fill(password);
    await form().getByRole("button", { name: "Sync to server" }).click();
  }

  it("builds a workspace on this device", async () => {
    await page.goto(journey.shell.url);
    await page.getByRole("button", { name: "Work offline — this device only" }).click();
    await page.waitForURL(/\/app$/);
    await page.getByRole("button", { name: "New project" }).click();
    await page.getByLabel("Project name").fill("Shed");
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.waitForURL(/\/app\/p\/[0-9a-f-]{36}$/);
    await page.getByText("No messages yet").waitFor();
    const projectId = new URL(page.url()).pathname.split("/")[3] ?? "";
    await buildWorkspace(page, projectId);
    await page.reload();
    await page.getByText("A reply to the kickoff").waitFor();
  });

  it("refuses a wrong password with the server's message and creates nothing", async () => {
    const before = (await call("/api/projects")).projects.length;
    await page.goto(`${journey.shell.url}/app/settings`);
    await sync("not-the-password");
    const error = page.getByRole("alert");
    await error.waitFor();
    expect((await error.textContent())?.toLowerCase()).toContain("invalid");
    expect((await call("/api/projects")).projects.length).toBe(before);
  });

  it("copies everything and the server holds it", async () => {
    await sync("secret-ada");
    await page
      .getByText(
        "Synced 2 project(s), 3 message(s), 3 issue(s), 2 todo(s), 1 brief(s). Local data is unchanged.",
      )
      .waitFor({ timeout: 30_000 });

    const projects: { id: string; name: string; key: string; statuses?: { id: string }[] }[] = (
      await call("/api/projects")
    ).projects;
    const shed = projects.find((p) => p.name === "Shed");
    expect(projects.map((p) => p.name)).toEqual(expect.arrayContaining(["Shed", "Yard"]));
    if (!shed) throw new Error("no Shed on the server");
    expect(shed.statuses?.map((s) => s.id)).toEqual(["todo", "doing", "done"]);

    const { filters } = await call(`/api/projects/${shed.id}/filters`);
    expect(filters.map((f: { name: string; filters: unknown }) => [f.name, f.filters])).toEqual([
      ["Open ones", { chip: "open" }],
    ]);
    const { boards } = await call(`/api/projects/${shed.id}/boards`);
    expect(boards.map((b: { name: string; filters: unknown }) => [b.name, b.filters])).toEqual([
      ["Hinges board", { q: "hinge" }],
    ]);

    const chat = await call(`/api/projects/${shed.id}/conversation`);
    const { messages } = await call(`/api/conversations/${chat.id}/messages`);
    expect(messages.map((m: { body: string }) => m.body)).toEqual([
      "Kickoff with a picture",
      "A reply to the kickoff",
    ]);
    expect(messages[0].attachments.map((a: { filename: string }) => a.filename)).toEqual([
      "dot.png",
    ]);
    expect(messages[1].parent?.id).toBe(messages[0].id);

    const { issues } = await call(`/api/projects/${shed.id}/issues`);
    const statusOf = Object.fromEntries(
      issues.map((i: { title: string; status: string }) => [i.title, i.status]),
    );
    expect(statusOf).toEqual({
      "Open the shed": "todo",
      "Oil the hinges": "doing",
      "Sweep the floor": "done",
    });

    const { todos } = await call(`/api/projects/${shed.id}/todos`);
    expect(todos.map((t: { content: string; done: boolean }) => [t.content, t.done])).toEqual(
      expect.arrayContaining([
        ["Buy oil", true],
        ["Find the key", false],
      ]),
    );

    const { briefs } = await call(`/api/projects/${shed.id}/briefs`);
    expect(briefs).toHaveLength(1);
    const hinges = issues.find((i: { title: string }) => i.title === "Oil the hinges");
    expect(briefs[0]).toMatchObject({
      title: "Hinge plan",
      status: "resolved",
      issue_id: hinges.id,
    });
    const comments = await call(`/api/briefs/${briefs[0].id}/conversation`);
    const thread = await call(`/api/conversations/${comments.id}/messages`);
    expect(thread.messages.map((m: { body: string }) => m.body)).toEqual(["Which oil?"]);
    expect(journey.errors).toEqual([]);
  });
});
