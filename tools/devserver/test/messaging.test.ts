import { describe, expect, it } from "vitest";
import {
  addMember,
  call,
  createProject,
  type Loose,
  manualClock,
  openEvents,
  type Person,
  register,
  start,
} from "./support";

type Server = Awaited<ReturnType<typeof start>>;

async function post(server: Server, who: Person, conversationId: string, body: Loose) {
  const res = await call(server, "POST", `/api/conversations/${conversationId}/messages`, {
    token: who.token,
    body: typeof body === "string" ? { body } : body,
  });
  if (res.status !== 200) throw new Error(`post failed: ${res.status} ${JSON.stringify(res.body)}`);
  return res.body;
}

/** Ada owns the workspace, Bob is a member, Cy an admin; one project with its chat. */
async function team(clock?: ReturnType<typeof manualClock>) {
  const server = await start(clock ? { clock: clock.clock } : {});
  const ada = await register(server, "Ada Lovelace");
  const bob = await register(server, "Bob");
  const cy = await register(server, "Cy");
  await addMember(server, ada, bob);
  await addMember(server, ada, cy, "admin");
  const { project, chatId } = await createProject(server, ada);
  return { server, ada, bob, cy, project, chatId };
}

describe("clearing a chat", () => {
  it("is refused to members and allowed to admins, who announce it", async () => {
    const { server, ada, bob, cy, chatId } = await team();
    await post(server, ada, chatId, "one");
    await post(server, bob, chatId, "two");
    const path = `/api/conversations/${chatId}/messages`;

    const refused = await call(server, "DELETE", path, { token: bob.token });
    expect(refused.status).toBe(403);
    expect(refused.body).toEqual({
      error: { message: "Only workspace owners and admins can clear the chat." },
    });
    expect((await call(server, "GET", path, { token: bob.token })).body.messages).toHaveLength(2);

    const events = await openEvents(server, bob.token);
    const cleared = await call(server, "DELETE", path, { token: cy.token });
    expect(cleared.body).toEqual({ cleared: 2 });
    const event = await events.next((e) => e.type === "conversation.cleared");
    expect(event.data).toEqual({ conversation_id: chatId, cleared: 2 });

    expect((await call(server, "DELETE", path, { token: ada.token })).body).toEqual({ cleared: 0 });
    // Events arrive in order: once a later message is in, an empty clear had its chance to show.
    const later = await post(server, ada, chatId, "later");
    await events.next((e) => e.type === "message.created" && e.data.message.id === later.id);
    expect(events.events.filter((e) => e.type === "conversation.cleared")).toHaveLength(1);
  });
});

describe("listing messages", () => {
  it("pages from the newest backwards, filters by tag and keeps posting order", async () => {
    const { server, ada, chatId } = await team();
    const ids: string[] = [];
    for (let i = 0; i < 60; i++) {
      ids.push((await post(server, ada, chatId, { body: `m${i}`, tags: i % 2 ? ["odd"] : [] })).id);
    }
    const list = (query: string) =>
      call(server, "GET", `/api/conversations/${chatId}/messages${query}`, { token: ada.token });

    const first = (await list("")).body;
    expect(first.messages.map((m: Loose) => m.body)).toEqual(
      ids.slice(10).map((_, i) => `m${i + 10}`),
    );
    expect(first.has_more).toBe(true);
    const older = (await list(`?before=${ids[10]}`)).body;
    expect(older.messages.map((m: Loose) => m.id)).toEqual(ids.slice(0, 10));
    expect(older.has_more).toBe(false);

    const cases: [string, string[], boolean][] = [
      ["?limit=0", [], true],
      ["?limit=2", ["m58", "m59"], true],
      ["?limit=3&tag=odd", ["m55", "m57", "m59"], true],
      [`?limit=2&tag=odd&before=${ids[3]}`, ["m1"], false],
      ["?before=unknown&limit=1", ["m59"], true],
    ];
    for (const [query, bodies, more] of cases) {
      const page = (await list(query)).body;
      expect([query, page.messages.map((m: Loose) => m.body), page.has_more]).toEqual([
        query,
        bodies,
        more,
      ]);
    }
    expect((await list("?limit=-1")).status).toBe(400);
  });
});

describe("threads", () => {
  it("starts one thread per message, announces it and counts its replies", async () => {
    const { server, ada, bob, project, chatId } = await team();
    const parent = await post(server, ada, chatId, "Plan for the release");
    const events = await openEvents(server, bob.token);
    const start = () =>
      call(server, "POST", `/api/messages/${parent.id}/thread`, {
        token: ada.token,
        body: { title: "  Release  " },
      });
    const made = (await start()).body.thread;
    expect(made).toMatchObject({
      parent_message_id: parent.id,
      parent_conversation: chatId,
      title: "Release",
      reply_count: 0,
      created_by: "Ada Lovelace",
      parent: { author: "Ada Lovelace", preview: "Plan for the release" },
      last_reply_at: null,
    });
    expect((await start()).body.thread.id).toBe(made.id);

    const created = await events.next((e) => e.type === "thread.created");
    expect(created).toMatchObject({
      project_id: project.id,
      data: { conversation_id: chatId, parent_message_id: parent.id, thread: { id: made.id } },
    });
    const chat = (
      await call(server, "GET", `/api/conversations/${chatId}/messages`, { token: ada.token })
    ).body;
    const announcements = chat.messages.filter((m: Loose) => m.body.startsWith("started a thread"));
    expect(announcements).toHaveLength(1);
    expect(announcements[0].body).toBe("started a thread: Release");
    expect(announcements[0].mentions).toEqual([
      { kind: "thread", ref: made.id, id: made.id, label: "Release", found: true },
    ]);

    const reply = await post(server, bob, made.id, "on it");
    const updated = await events.next((e) => e.type === "thread.updated");
    expect(updated.data).toMatchObject({
      conversation_id: chatId,
      parent_message_id: parent.id,
      thread: { reply_count: 1, last_reply_at: reply.created_at },
    });
    const listed = (
      await call(server, "GET", `/api/conversations/${chatId}/messages`, { token: ada.token })
    ).body;
    expect(listed.messages[0].thread).toEqual({ id: made.id, title: "Release", reply_count: 1 });

    const nested = await call(server, "POST", `/api/messages/${reply.id}/thread`, {
      token: bob.token,
      body: {},
    });
    expect(nested.status).toBe(400);
    expect(nested.body.error.message).toBe("threads cannot be nested");

    const threads = await call(server, "GET", `/api/projects/${project.id}/threads`, {
      token: bob.token,
    });
    expect(threads.body.threads.map((t: Loose) => t.id)).toEqual([made.id]);
  });

  it("titles a thread from the body, or leaves it untitled", async () => {
    const { server, ada, project, chatId } = await team();
    const long = await post(server, ada, chatId, `  ${"x".repeat(100)}`);
    const titled = await call(server, "POST", `/api/messages/${long.id}/thread`, {
      token: ada.token,
      body: {},
    });
    expect(titled.body.thread.title).toBe("x".repeat(78));

    const file = new FormData();
    file.append("file", new Blob(["png"], { type: "image/png" }), "shot.png");
    const upload = await call(server, "POST", `/api/projects/${project.id}/attachments`, {
      token: ada.token,
      body: file,
    });
    const picture = await post(server, ada, chatId, { body: "", attachment_ids: [upload.body.id] });
    const untitled = await call(server, "POST", `/api/messages/${picture.id}/thread`, {
      token: ada.token,
      body: { title: "   " },
    });
    expect(untitled.body.thread.title).toBeNull();
    const chat = await call(server, "GET", `/api/conversations/${chatId}/messages?limit=1`, {
      token: ada.token,
    });
    expect(chat.body.messages[0].body).toBe("started a thread");

    const blank = await call(server, "POST", `/api/conversations/${chatId}/messages`, {
      token: ada.token,
      body: { body: "  " },
    });
    expect(blank.status).toBe(400);
  });
});

describe("editing and deleting", () => {
  it("lets only the author change a message, and updates or marks the replies", async () => {
    const { server, ada, bob, chatId } = await team();
    const original = await post(server, ada, chatId, "first draft");
    const reply = await post(server, bob, chatId, { body: "agreed", parent_id: original.id });
    expect(reply.parent).toEqual({
      id: original.id,
      author: "Ada Lovelace",
      preview: "first draft",
      deleted: false,
    });

    const byOther = await call(server, "PATCH", `/api/messages/${original.id}`, {
      token: bob.token,
      body: { body: "hijacked", attachment_ids: [] },
    });
    expect(byOther.status).toBe(403);
    expect(
      (await call(server, "DELETE", `/api/messages/${original.id}`, { token: bob.token })).status,
    ).toBe(403);

    const edited = await call(server, "PATCH", `/api/messages/${original.id}`, {
      token: ada.token,
      body: { body: "final text", attachment_ids: [] },
    });
    expect(edited.body).toMatchObject({ body: "final text", edited_at: expect.any(String) });
    const list = async () =>
      (await call(server, "GET", `/api/conversations/${chatId}/messages`, { token: bob.token }))
        .body.messages;
    expect((await list()).find((m: Loose) => m.id === reply.id).parent.preview).toBe("final text");

    const events = await openEvents(server, bob.token);
    expect(
      (await call(server, "DELETE", `/api/messages/${original.id}`, { token: ada.token })).status,
    ).toBe(204);
    expect((await events.next((e) => e.type === "message.deleted")).data).toEqual({
      conversation_id: chatId,
      message_id: original.id,
    });
    expect((await list()).map((m: Loose) => [m.id, m.parent?.deleted])).toEqual([[reply.id, true]]);
    expect(
      (await call(server, "DELETE", `/api/messages/${original.id}`, { token: ada.token })).status,
    ).toBe(404);
  });

  it("refuses changes once an agent has read the message", async () => {
    const server = await start({
      seed: {
        users: [{ name: "Ada", email: "ada@example.com", password: "pw", token: "ada-token" }],
        workspaces: [
          { name: "Acme", slug: "acme", members: [{ email: "ada@example.com", role: "owner" }] },
        ],
        projects: [
          {
            workspace: "acme",
            name: "Web",
            key: "WEB",
            messages: [
              {
                id: "5b0d8f35-4a1b-4c55-9a2e-1f4f1e5d0a01",
                author: "ada@example.com",
                body: "seen",
                agent_read: true,
              },
            ],
          },
        ],
      },
    });
    const id = "5b0d8f35-4a1b-4c55-9a2e-1f4f1e5d0a01";
    const edit = await call(server, "PATCH", `/api/messages/${id}`, {
      token: "ada-token",
      body: { body: "changed", attachment_ids: [] },
    });
    expect(edit.status).toBe(409);
    expect(edit.body.error.message).toBe(
      "An agent has read this message - it can no longer be edited.",
    );
    const remove = await call(server, "DELETE", `/api/messages/${id}`, { token: "ada-token" });
    expect(remove.status).toBe(409);
    expect(remove.body.error.message).toBe(
      "An agent has read this message - it can no longer be deleted.",
    );
  });
});

describe("pins and forwarding", () => {
  it("pins and unpins, latest pin first", async () => {
    const time = manualClock();
    const { server, ada, bob, chatId } = await team(time);
    const a = await post(server, ada, chatId, "a");
    const b = await post(server, ada, chatId, "b");
    const events = await openEvents(server, bob.token);
    await call(server, "PUT", `/api/messages/${a.id}/pin`, { token: bob.token });
    time.advance(1000);
    const pinned = await call(server, "PUT", `/api/messages/${b.id}/pin`, { token: bob.token });
    expect(pinned.body.pinned_at).toEqual(expect.any(String));
    const pins = async () =>
      (
        await call(server, "GET", `/api/conversations/${chatId}/pins`, { token: ada.token })
      ).body.messages.map((m: Loose) => m.id);
    expect(await pins()).toEqual([b.id, a.id]);
    const unpinned = await call(server, "DELETE", `/api/messages/${b.id}/pin`, {
      token: bob.token,
    });
    expect(unpinned.body.pinned_at).toBeNull();
    expect(await pins()).toEqual([a.id]);
    const update = await events.next(
      (e) => e.type === "message.updated" && e.data.message.id === b.id,
    );
    expect(update.data.conversation_id).toBe(chatId);
  });

  it("forwards into another project keeping the first origin, only where the person belongs", async () => {
    const { server, ada, bob, project, chatId } = await team();
    const other = await createProject(server, ada, "OPS");
    const third = await createProject(server, ada, "QA");
    const original = await post(server, bob, chatId, "worth sharing");
    const events = await openEvents(server, bob.token);

    const once = await call(server, "POST", `/api/messages/${original.id}/forward`, {
      token: ada.token,
      body: { project_id: other.project.id },
    });
    expect(once.body.message).toMatchObject({
      conversation_id: other.chatId,
      body: "worth sharing",
      author: { name: "Ada Lovelace" },
      forwarded: {
        message_id: original.id,
        conversation_id: chatId,
        project_id: project.id,
        author: "Bob",
      },
    });
    const created = await events.next(
      (e) => e.type === "message.created" && e.project_id === other.project.id,
    );
    expect(created.data.conversation_id).toBe(other.chatId);

    const twice = await call(server, "POST", `/api/messages/${once.body.message.id}/forward`, {
      token: ada.token,
      body: { project_id: third.project.id },
    });
    expect(twice.body.message.forwarded).toEqual(once.body.message.forwarded);

    const stranger = await register(server, "Eve");
    const theirs = await createProject(server, stranger, "EVE");
    const outside = await call(server, "POST", `/api/messages/${original.id}/forward`, {
      token: ada.token,
      body: { project_id: theirs.project.id },
    });
    expect(outside.status).toBe(404);
  });
});

describe("unread counts and the mentions inbox", () => {
  it("counts others' messages until read and lists mentions of the reader", async () => {
    const { server, ada, bob, project, chatId } = await team();
    await post(server, ada, chatId, "my own message does not count");
    const mention = await post(server, bob, chatId, "@user:ada-lovelace please look");
    await post(server, bob, chatId, "@ada-lovelace and @nobody here");
    const unread = async () =>
      (await call(server, "GET", "/api/me/unread", { token: ada.token })).body;
    expect(await unread()).toEqual({ unread: { [project.id]: 2 }, reviews: {} });

    const inbox = async () =>
      (await call(server, "GET", "/api/me/mentions", { token: ada.token })).body.mentions;
    const listed = await inbox();
    expect(listed.map((m: Loose) => [m.body, m.is_read])).toEqual([
      ["@ada-lovelace and @nobody here", false],
      ["@user:ada-lovelace please look", false],
    ]);
    expect(listed[1]).toMatchObject({
      id: mention.id,
      project_id: project.id,
      issue_id: null,
      conversation_kind: "project",
      author: { name: "Bob", kind: "user", avatar: "" },
    });
    expect(
      (await call(server, "GET", "/api/me/mentions", { token: bob.token })).body.mentions,
    ).toEqual([]);

    expect(
      (await call(server, "POST", `/api/messages/${mention.id}/read`, { token: ada.token })).status,
    ).toBe(204);
    expect((await inbox()).map((m: Loose) => m.is_read)).toEqual([false, true]);

    await call(server, "POST", `/api/conversations/${chatId}/read`, { token: ada.token });
    expect(await unread()).toEqual({ unread: {}, reviews: {} });
    expect((await inbox()).map((m: Loose) => m.is_read)).toEqual([true, true]);
  });

  it("resolves typed mentions of unknown people as not found", async () => {
    const { server, ada, chatId } = await team();
    const message = await post(server, ada, chatId, "ping @user:ghost and @agent:builder");
    expect(message.mentions).toEqual([
      { kind: "user", ref: "ghost", id: "", label: "ghost", found: false },
      { kind: "agent", ref: "builder", id: "", label: "builder", found: false },
    ]);
  });
});
