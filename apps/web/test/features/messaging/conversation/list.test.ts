import { describe, expect, it } from "vitest";
import type { TovraEvent } from "../../../../src/core/events";
import type { Message } from "../../../../src/core/records";
import {
  applyEvent,
  type ListState,
  loadedTags,
  prependPage,
  replaceMessage,
} from "../../../../src/features/messaging/conversation/list";
import { bob, msg } from "./fixtures";

const event = (type: string, data: Record<string, unknown>): TovraEvent => ({
  type,
  project_id: "p1",
  data: { conversation_id: "c1", ...data },
});

function state(messages: Message[], hasMore = true): ListState {
  return { messages, hasMore };
}

const ids = (list: ListState | undefined) => list?.messages.map((m) => m.id);

describe("applyEvent", () => {
  it("appends a new message once, and marks read also when it was already listed", () => {
    const a = msg({ id: "a" });
    const b = msg({ id: "b" });
    const added = applyEvent(state([a]), event("message.created", { message: b }), "c1", "");
    expect(ids(added?.list)).toEqual(["a", "b"]);
    expect(added?.effects).toEqual({ markRead: true });

    // The echo of a message the composer already appended adds no second row.
    const echo = applyEvent(state([a, b]), event("message.created", { message: b }), "c1", "");
    expect(ids(echo?.list)).toEqual(["a", "b"]);
    expect(echo?.effects.markRead).toBe(true);
  });

  it.each([
    ["without the tag", { tags: ["backend"] }, false],
    ["without tags at all", { tags: undefined }, false],
    ["with the tag", { tags: ["frontend", "docs"] }, true],
  ])("under the filter 'frontend' a new message %s is shown: %s", (_n, fields, shown) => {
    const outcome = applyEvent(
      state([]),
      event("message.created", { message: msg({ id: "n", ...fields }) }),
      "c1",
      "frontend",
    );
    // Ignored messages neither show nor mark the conversation read.
    expect(outcome === undefined).toBe(!shown);
    if (shown) expect(ids(outcome?.list)).toEqual(["n"]);
  });

  it("ignores other conversations, unknown types and unreadable payloads", () => {
    const list = state([msg({ id: "a" })]);
    const other = {
      ...event("message.deleted", { message_id: "a" }),
      data: { conversation_id: "c2", message_id: "a" },
    };
    expect(applyEvent(list, other, "c1", "")).toBeUndefined();
    expect(applyEvent(list, event("todo.changed", {}), "c1", "")).toBeUndefined();
    expect(applyEvent(list, event("message.created", { message: "x" }), "c1", "")).toBeUndefined();
    expect(applyEvent(list, event("message.deleted", {}), "c1", "")).toBeUndefined();
  });

  describe("message.updated", () => {
    const listed = msg({ id: "a", body: "old", thread: { id: "t", title: "T", reply_count: 2 } });

    it.each([
      ["without the key pinned_at", {}, false],
      ["with pinned_at null", { pinned_at: null }, true],
      ["with pinned_at set", { pinned_at: "2024-05-10T12:00:00.000Z" }, true],
    ])("refetches the pins only for a message %s", (_n, fields, refetch) => {
      const { pinned_at: _, ...base } = msg({ id: "a", body: "new" });
      const outcome = applyEvent(
        state([listed]),
        event("message.updated", { message: { ...base, ...fields } }),
        "c1",
        "",
      );
      expect(outcome?.list.messages[0]?.body).toBe("new");
      expect(!!outcome?.effects.refetchPins).toBe(refetch);
    });

    it("keeps the thread summary when the payload carries none, and replaces it when it does", () => {
      const { thread: _, ...bare } = msg({ id: "a", body: "pinned" });
      const kept = applyEvent(
        state([listed]),
        event("message.updated", { message: bare }),
        "c1",
        "",
      );
      expect(kept?.list.messages[0]?.thread).toEqual({ id: "t", title: "T", reply_count: 2 });
      const cleared = replaceMessage([listed], { ...bare, thread: null });
      expect(cleared[0]?.thread).toBeNull();
    });

    it("adds nothing for a message that is not listed, but still follows pin changes", () => {
      const stranger = msg({ id: "z" });
      const outcome = applyEvent(
        state([listed]),
        event("message.updated", { message: stranger }),
        "c1",
        "",
      );
      expect(ids(outcome?.list)).toEqual(["a"]);
      expect(outcome?.effects.refetchPins).toBe(true);
      const { pinned_at: _, ...unpinnable } = stranger;
      expect(
        applyEvent(state([listed]), event("message.updated", { message: unpinnable }), "c1", ""),
      ).toBeUndefined();
    });
  });

  it("removes a deleted message, marks replies to it deleted, and refetches the pins", () => {
    const parent = msg({ id: "p", body: "question" });
    const reply = msg({
      id: "r",
      author: bob,
      parent: { id: "p", author: "Ada Lovelace", preview: "question", deleted: false },
    });
    const unrelated = msg({
      id: "u",
      parent: { id: "x", author: "B", preview: "", deleted: false },
    });
    const outcome = applyEvent(
      state([parent, reply, unrelated]),
      event("message.deleted", { message_id: "p" }),
      "c1",
      "",
    );
    expect(ids(outcome?.list)).toEqual(["r", "u"]);
    expect(outcome?.list.messages[0]?.parent).toEqual({ ...reply.parent, deleted: true });
    expect(outcome?.list.messages[1]?.parent?.deleted).toBe(false);
    expect(outcome?.effects).toEqual({ refetchPins: true });
  });

  it("empties the list on a clear and refreshes pins and unread counts", () => {
    const outcome = applyEvent(
      state([msg(), msg()], true),
      event("conversation.cleared", { cleared: 2 }),
      "c1",
      "",
    );
    expect(outcome).toEqual({
      list: { messages: [], hasMore: false },
      effects: { refetchPins: true, refreshUnread: true },
    });
  });

  it("replaces reactions, a missing list counting as empty", () => {
    const a = msg({ id: "a", reactions: [{ emoji: "👀", count: 1, mine: true, names: ["Ada"] }] });
    const next = [{ emoji: "🎉", count: 2, mine: false, names: ["Bob", "Cy"] }];
    const set = applyEvent(
      state([a]),
      event("reaction.updated", { message_id: "a", reactions: next }),
      "c1",
      "",
    );
    expect(set?.list.messages[0]?.reactions).toEqual(next);
    const none = applyEvent(state([a]), event("reaction.updated", { message_id: "a" }), "c1", "");
    expect(none?.list.messages[0]?.reactions).toEqual([]);
    expect(
      applyEvent(state([a]), event("reaction.updated", { message_id: "zz" }), "c1", ""),
    ).toBeUndefined();
  });

  it.each(["thread.created", "thread.updated"])("%s sets the parent's thread summary", (type) => {
    const a = msg({ id: "a" });
    const thread = {
      id: "t1",
      title: "Side topic",
      reply_count: 3,
      parent_message_id: "a",
      created_by: "Ada",
      last_reply_at: null,
    };
    const outcome = applyEvent(
      state([a]),
      event(type, { parent_message_id: "a", thread }),
      "c1",
      "",
    );
    expect(outcome?.list.messages[0]?.thread).toEqual({
      id: "t1",
      title: "Side topic",
      reply_count: 3,
    });
    expect(
      applyEvent(state([a]), event(type, { parent_message_id: "a" }), "c1", ""),
    ).toBeUndefined();
  });
});

describe("list helpers", () => {
  it("puts an earlier page before the list without repeating listed messages", () => {
    const [a, b, c] = [msg({ id: "a" }), msg({ id: "b" }), msg({ id: "c" })];
    expect(prependPage([b, c], [a, b]).map((m) => m.id)).toEqual(["a", "b", "c"]);
  });

  it("lists the distinct tags of the loaded messages, sorted", () => {
    expect(
      loadedTags([
        msg({ tags: ["mcp", "docs"] }),
        msg({ tags: undefined }),
        msg({ tags: ["docs", "backend"] }),
      ]),
    ).toEqual(["backend", "docs", "mcp"]);
  });
});
