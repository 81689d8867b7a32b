// @vitest-environment node
import { describe, expect, it } from "vitest";
import { localDevice, settle } from "./support";

async function projectWithChat(options: { frozen?: boolean } = {}) {
  const local = await localDevice(options);
  const project = await local.ops.createProject({ name: "Alpha", key: "ABC" });
  const chat = await local.ops.projectConversation(project.id);
  local.events.length = 0;
  return { ...local, project, chat };
}

describe("conversation lookup", () => {
  it("keeps one project conversation and makes issue conversations on first need", async () => {
    const { ops, store, project, chat } = await projectWithChat();
    expect(await ops.projectConversation(project.id)).toBe(chat);
    expect(chat).toMatchObject({ project_id: project.id, kind: "project", issue_id: null });

    const issue = await ops.createIssue(project.id, { title: "Bug" });
    const issueChat = await ops.getIssueConversation(issue.id);
    expect(issueChat).toMatchObject({ kind: "issue", issue_id: issue.id });
    expect(await ops.getIssueConversation(issue.id)).toBe(issueChat);
    expect(store.document.conversations).toHaveLength(2);

    // An unknown project still gets a conversation: the lookup checks nothing.
    const stray = await ops.projectConversation("unknown-project");
    expect(stray).toMatchObject({ project_id: "unknown-project", kind: "project" });
  });
});

describe("listing messages", () => {
  it.each([
    ["the newest page", {}, 10, 60, true],
    ["a page before the oldest shown", { beforeIndex: 10 }, 0, 10, false],
    ["a smaller page", { limit: 5 }, 55, 60, true],
    ["limit 0", { limit: 0 }, 60, 60, true],
    ["an unknown before", { before: "nope" }, 10, 60, true],
    ["a page before the very first", { beforeIndex: 0 }, 0, 0, false],
  ] as const)("pages sixty messages: %s", async (_case, options, from, to, hasMore) => {
    const { ops, chat } = await projectWithChat();
    const posted = [];
    for (let i = 0; i < 60; i++) posted.push(await ops.postMessage(chat.id, `m${i}`));
    const { beforeIndex, ...rest } = options as {
      beforeIndex?: number;
      limit?: number;
      before?: string;
    };
    const before = beforeIndex === undefined ? rest.before : posted[beforeIndex]?.id;
    const page = await ops.listMessages(chat.id, { ...rest, before });
    expect(page.messages.map((m) => m.body)).toEqual(posted.slice(from, to).map((m) => m.body));
    expect(page.has_more).toBe(hasMore);
  });

  it("pages by tag, with before pointing into the tagged list", async () => {
    const { ops, chat } = await projectWithChat();
    const tagged = [];
    for (let i = 0; i < 8; i++) {
      const tags = i % 2 === 0 ? ["design"] : i === 3 ? ["other"] : undefined;
      const m = await ops.postMessage(chat.id, `m${i}`, [], null, tags);
      if (tags?.includes("design")) tagged.push(m.body);
    }
    const first = await ops.listMessages(chat.id, { tag: "design", limit: 3 });
    expect(first.messages.map((m) => m.body)).toEqual(["m2", "m4", "m6"]);
    expect(first.has_more).toBe(true);
    const oldest = first.messages[0]?.id;
    const rest = await ops.listMessages(chat.id, { tag: "design", limit: 3, before: oldest });
    expect(rest.messages.map((m) => m.body)).toEqual(["m0"]);
    expect(rest.has_more).toBe(false);
    expect(tagged).toEqual(["m0", "m2", "m4", "m6"]);
    expect((await ops.listMessages(chat.id, { tag: "none" })).messages).toEqual([]);
  });

  it("keeps posting order for equal times and sorts the rest by time", async () => {
    const { ops, store, chat } = await projectWithChat({ frozen: true });
    for (const body of ["first", "second", "third"]) await ops.postMessage(chat.id, body);
    // A message stored later with an earlier time is listed before them.
    const early = await ops.postMessage(chat.id, "early");
    early.created_at = "2000-01-01T00:00:00.000Z";
    const page = await ops.listMessages(chat.id);
    expect(page.messages.map((m) => m.body)).toEqual(["early", "first", "second", "third"]);
    expect(store.document.messages.map((m) => m.body)).toEqual([
      "first",
      "second",
      "third",
      "early",
    ]);
  });

  it("adds thread summaries to the listed copies but never to the stored messages", async () => {
    const { ops, store, chat } = await projectWithChat();
    const parent = await ops.postMessage(chat.id, "parent");
    const { thread } = await ops.createThread(parent.id, "Side talk");
    await ops.postMessage(thread.id, "reply 1");
    await ops.postMessage(thread.id, "reply 2");
    const page = await ops.listMessages(chat.id);
    expect(page.messages[0]?.thread).toEqual({ id: thread.id, title: "Side talk", reply_count: 2 });
    expect(page.messages[1]?.thread).toBeNull(); // the announcement
    expect(store.document.messages.some((m) => "thread" in m)).toBe(false);
  });
});

describe("posting, editing and deleting", () => {
  it("stores attachments without their URL and a parent reference to the replied message", async () => {
    const { ops, chat, project } = await projectWithChat();
    const file = await ops.uploadAttachment(
      project.id,
      new File(["hi"], "a.txt", { type: "text/plain" }),
    );
    const parent = await ops.postMessage(chat.id, "x".repeat(200));
    const reply = await ops.postMessage(chat.id, "reply", [file.id, "unknown"], parent.id, ["ux"]);
    expect(reply.attachments).toEqual([file]);
    expect(reply.attachments[0]).not.toHaveProperty("url");
    expect(reply.tags).toEqual(["ux"]);
    expect(reply.parent).toEqual({
      id: parent.id,
      author: "You",
      preview: "x".repeat(140),
      deleted: false,
    });
    expect(reply).toMatchObject({ edited_at: null, agent_read: false, reactions: [] });
    expect(reply.author).toMatchObject({ kind: "user", name: "You", avatar_url: null });
    const orphan = await ops.postMessage(chat.id, "orphan", undefined, "missing");
    expect(orphan.parent).toBeNull();
    expect(orphan.tags).toEqual([]);
  });

  it("carries edits and deletions to the replies' parent references", async () => {
    const { ops, store, chat, events } = await projectWithChat();
    const parent = await ops.postMessage(chat.id, "original");
    const reply = await ops.postMessage(chat.id, "reply", [], parent.id);
    const edited = await ops.editMessage(parent.id, `${"é".repeat(150)}`, []);
    expect(edited.body).toBe("é".repeat(150));
    expect(edited.edited_at).not.toBeNull();
    expect(reply.parent?.preview).toBe("é".repeat(140));

    await ops.deleteMessage(parent.id);
    expect(store.document.messages.map((m) => m.id)).toEqual([reply.id]);
    expect(reply.parent).toMatchObject({ deleted: true, preview: "é".repeat(140) });
    // As a server tells every open view: the changed message and each reply whose quote changed.
    const told = (e: (typeof events)[number]) => {
      const message = e.data.message as { id: string } | undefined;
      return [e.type, e.data.conversation_id, message?.id ?? e.data.message_id];
    };
    expect(events.map(told)).toEqual([
      ["message.created", chat.id, parent.id],
      ["message.created", chat.id, reply.id],
      ["message.updated", chat.id, parent.id],
      ["message.updated", chat.id, reply.id],
      ["message.deleted", chat.id, parent.id],
      ["message.updated", chat.id, reply.id],
    ]);
    await expect(ops.deleteMessage(parent.id)).rejects.toMatchObject({
      status: 404,
      message: "not found",
    });
    await expect(ops.editMessage("nope", "x", [])).rejects.toMatchObject({ status: 404 });
  });

  it("cuts previews by characters, not halves of an emoji", async () => {
    const { ops, chat } = await projectWithChat();
    const parent = await ops.postMessage(chat.id, "😀".repeat(141));
    const reply = await ops.postMessage(chat.id, "r", [], parent.id);
    expect(reply.parent?.preview).toBe("😀".repeat(140));
  });

  it("clears a conversation and announces it only when something was removed", async () => {
    const { ops, store, chat, project, events } = await projectWithChat();
    const other = await ops.projectConversation("elsewhere");
    await ops.postMessage(other.id, "stays");
    events.length = 0;
    expect(await ops.clearConversation(chat.id)).toEqual({ cleared: 0 });
    expect(events).toEqual([]);
    const a = await ops.postMessage(chat.id, "a");
    await ops.postMessage(chat.id, "b");
    await ops.toggleReaction(a.id, "👍");
    events.length = 0;
    expect(await ops.clearConversation(chat.id)).toEqual({ cleared: 2 });
    // The reactions of cleared messages go with them.
    expect(store.document.myReactions).toEqual({});
    expect(events).toEqual([
      {
        type: "conversation.cleared",
        project_id: project.id,
        data: { conversation_id: chat.id, cleared: 2 },
      },
    ]);
    expect(store.document.messages.map((m) => m.body)).toEqual(["stays"]);
  });
});

describe("threads", () => {
  it("makes a thread once, with one announcement and one event", async () => {
    const { ops, store, chat, project, events } = await projectWithChat();
    const parent = await ops.postMessage(chat.id, "Let us discuss");
    events.length = 0;
    const first = await ops.createThread(parent.id, "  Plan  ");
    const again = await ops.createThread(parent.id, "Another title");
    expect(again.thread).toEqual(first.thread);
    expect(first.thread).toMatchObject({
      parent_message_id: parent.id,
      parent_conversation: chat.id,
      title: "Plan",
      reply_count: 0,
      created_by: "You",
      parent: { author: "You", preview: "Let us discuss" },
      last_reply_at: null,
    });
    const announcements = store.document.messages.filter((m) =>
      m.body.startsWith("started a thread"),
    );
    expect(announcements).toHaveLength(1);
    expect(announcements[0]).toMatchObject({
      conversation_id: chat.id,
      body: "started a thread: Plan",
      parent: null,
      forwarded: null,
      mentions: [{ kind: "thread", ref: first.thread.id, id: first.thread.id, label: "Plan" }],
    });
    expect(store.document.conversations.find((c) => c.id === first.thread.id)).toMatchObject({
      kind: "thread",
      project_id: project.id,
      issue_id: null,
    });
    expect(events.map((e) => e.type)).toEqual(["message.created", "thread.created"]);
    expect(events[0]).toEqual({
      type: "message.created",
      project_id: project.id,
      data: { conversation_id: chat.id, message: announcements[0] },
    });
    expect(events[1]).toEqual({
      type: "thread.created",
      project_id: project.id,
      data: { conversation_id: chat.id, parent_message_id: parent.id, thread: first.thread },
    });
  });

  it.each([
    ["an empty title takes the start of the body", "", "b".repeat(100), "b".repeat(80)],
    ["no title at all, likewise", undefined, "  short body  ", "short body"],
    ["a body of spaces leaves no title", "   ", "     ", null],
  ])("titles: %s", async (_case, title, body, expected) => {
    const { ops, store, chat } = await projectWithChat();
    const parent = await ops.postMessage(chat.id, body);
    const { thread } = await ops.createThread(parent.id, title);
    expect(thread.title).toBe(expected);
    const announcement = store.document.messages.at(-1);
    expect(announcement?.body).toBe(
      expected ? `started a thread: ${expected}` : "started a thread",
    );
    expect(announcement?.mentions?.[0]?.label).toBe(expected ?? "");
  });

  it("refuses nesting, unknown messages and messages of unknown conversations", async () => {
    const { ops, store, chat } = await projectWithChat();
    const parent = await ops.postMessage(chat.id, "parent");
    const { thread } = await ops.createThread(parent.id);
    const reply = await ops.postMessage(thread.id, "reply");
    const before = structuredClone(store.document);
    await expect(ops.createThread(reply.id, "deeper")).rejects.toMatchObject({
      status: 400,
      message: "threads cannot be nested",
    });
    await expect(ops.createThread("nope")).rejects.toMatchObject({
      status: 404,
      message: "not found",
    });
    const stray = await ops.postMessage("no-such-conversation", "posted anyway");
    await expect(ops.createThread(stray.id)).rejects.toMatchObject({ status: 404 });
    store.document.messages.pop();
    expect(store.document).toEqual(before);
  });

  it("announces replies and deletions inside a thread to the parent conversation", async () => {
    const { ops, chat, project, events } = await projectWithChat();
    const parent = await ops.postMessage(chat.id, "parent");
    const { thread } = await ops.createThread(parent.id, "T");
    events.length = 0;
    const reply = await ops.postMessage(thread.id, "reply");
    await ops.deleteMessage(reply.id);
    const threadEvents = events.filter((e) => e.type.startsWith("thread."));
    expect(threadEvents.map((e) => [e.type, e.project_id, e.data.conversation_id])).toEqual([
      ["thread.updated", project.id, chat.id],
      ["thread.updated", project.id, chat.id],
    ]);
    expect(threadEvents[0]?.data.thread).toMatchObject({
      reply_count: 1,
      last_reply_at: reply.created_at,
    });
    expect(threadEvents[1]?.data.thread).toMatchObject({ reply_count: 0, last_reply_at: null });
    expect(threadEvents[0]?.data.parent_message_id).toBe(parent.id);
    // The reply's own conversation hears of it too, as the thread panel does from a server.
    expect(events.map((e) => [e.type, e.data.conversation_id])).toEqual([
      ["message.created", thread.id],
      ["thread.updated", chat.id],
      ["message.deleted", thread.id],
      ["thread.updated", chat.id],
    ]);
  });

  it("lists a project's threads by latest activity, and shows a deleted parent", async () => {
    const { ops, chat, project } = await projectWithChat();
    const a = await ops.postMessage(chat.id, "a");
    const b = await ops.postMessage(chat.id, "b");
    const ta = (await ops.createThread(a.id, "A")).thread;
    const tb = (await ops.createThread(b.id, "B")).thread;
    const elsewhere = await ops.postMessage((await ops.projectConversation("other")).id, "c");
    await ops.createThread(elsewhere.id, "C");
    expect((await ops.listThreads(project.id)).threads.map((t) => t.title)).toEqual(["B", "A"]);

    await ops.postMessage(ta.id, "late reply");
    await ops.deleteMessage(a.id);
    const { threads } = await ops.listThreads(project.id);
    expect(threads.map((t) => t.id)).toEqual([ta.id, tb.id]);
    expect(threads[0]?.parent).toEqual({
      author: "Deleted",
      preview: "Original message was deleted",
    });
  });
});

describe("pins, forwarding and reactions", () => {
  it("pins and unpins with an event, listing the latest pin first", async () => {
    const { ops, chat, project, events } = await projectWithChat();
    const a = await ops.postMessage(chat.id, "a");
    const b = await ops.postMessage(chat.id, "b");
    events.length = 0;
    await ops.pinMessage(a.id, true);
    const pinnedB = await ops.pinMessage(b.id, true);
    expect(pinnedB.pinned_at).toMatch(/Z$/);
    expect((await ops.listPins(chat.id)).messages.map((m) => m.body)).toEqual(["b", "a"]);
    const unpinned = await ops.pinMessage(b.id, false);
    expect(unpinned.pinned_at).toBeNull();
    expect((await ops.listPins(chat.id)).messages.map((m) => m.body)).toEqual(["a"]);
    expect(events.map((e) => [e.type, e.project_id])).toEqual([
      ["message.updated", project.id],
      ["message.updated", project.id],
      ["message.updated", project.id],
    ]);
    expect(events[2]?.data).toEqual({ conversation_id: chat.id, message: b });
    await expect(ops.pinMessage("nope", true)).rejects.toMatchObject({ status: 404 });
  });

  it("forwards a forward with the first origin and announces the copy", async () => {
    const { ops, chat, project, events } = await projectWithChat();
    const second = await ops.createProject({ name: "Beta" });
    const third = await ops.createProject({ name: "Gamma" });
    events.length = 0;
    const original = await ops.postMessage(chat.id, "news", [], null, ["tagged"]);
    events.length = 0;
    const once = (await ops.forwardMessage(original.id, second.id)).message;
    const twice = (await ops.forwardMessage(once.id, third.id)).message;
    const origin = {
      message_id: original.id,
      conversation_id: chat.id,
      project_id: project.id,
      author: "You",
    };
    expect(once.forwarded).toEqual(origin);
    expect(twice.forwarded).toEqual(origin);
    expect(twice).toMatchObject({ body: "news", parent: null, reactions: [] });
    expect(twice).not.toHaveProperty("tags");
    const thirdChat = await ops.projectConversation(third.id);
    expect(twice.conversation_id).toBe(thirdChat.id);
    expect(events.map((e) => [e.type, e.project_id, e.data.conversation_id])).toEqual([
      ["message.created", second.id, (await ops.projectConversation(second.id)).id],
      ["message.created", third.id, thirdChat.id],
    ]);
  });

  it("leaves out the origin's project when its conversation is unknown", async () => {
    const { ops, project } = await projectWithChat();
    const stray = await ops.postMessage("gone", "lost");
    const { message } = await ops.forwardMessage(stray.id, project.id);
    expect(message.forwarded).toEqual({
      message_id: stray.id,
      conversation_id: "gone",
      author: "You",
    });
  });

  it.each([
    ["one toggle adds", ["👍"], ["👍"]],
    ["the same emoji twice leaves none", ["👍", "👍"], []],
    ["two emojis keep the order they were added", ["🎉", "👍"], ["🎉", "👍"]],
    ["re-adding moves an emoji to the end", ["🎉", "👍", "🎉"], ["👍"]],
    ["toggling off and on again puts it last", ["🎉", "👍", "🎉", "🎉"], ["👍", "🎉"]],
  ])("reactions: %s", async (_case, toggles, expected) => {
    const { ops, store, chat, project, events } = await projectWithChat();
    const message = await ops.postMessage(chat.id, "react to me");
    let reactions: unknown[] = [];
    for (const emoji of toggles)
      reactions = (await ops.toggleReaction(message.id, emoji)).reactions;
    const want = expected.map((emoji) => ({ emoji, count: 1, mine: true, names: ["You"] }));
    expect(reactions).toEqual(want);
    expect(message.reactions).toEqual(want);
    expect(store.document.myReactions[message.id]).toEqual(expected);
    expect(events.at(-1)).toEqual({
      type: "reaction.updated",
      project_id: project.id,
      data: { conversation_id: chat.id, message_id: message.id, reactions: want },
    });
  });

  it("saves every change so that a new page sees it", async () => {
    const { device, ops, store, chat } = await projectWithChat();
    const m = await ops.postMessage(chat.id, "kept");
    await ops.toggleReaction(m.id, "👍");
    await ops.pinMessage(m.id, true);
    await settle(store);
    const again = await device.open();
    expect(again.document.messages[0]).toMatchObject({
      body: "kept",
      reactions: [{ emoji: "👍" }],
      pinned_at: m.pinned_at,
    });
  });
});
