import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TovraEvent } from "../../../src/core/events";
import type { Message } from "../../../src/core/records";
import {
  announcementFor,
  handleEvent,
  notificationText,
} from "../../../src/features/notifications/listener";
import {
  type CategoryKey,
  categoryOn,
  notificationsEnabled,
  setCategory,
  setNotificationsEnabled,
} from "../../../src/features/notifications/prefs";

const mocks = vi.hoisted(() => ({ local: false }));
vi.mock("../../../src/core/session", () => ({ isLocal: () => mocks.local }));

const ada = { id: "u-ada", name: "Ada Lovelace" };

function messageEvent(extra: Partial<Message> = {}): TovraEvent {
  const message: Message = {
    id: "m1",
    conversation_id: "c1",
    author: { id: "u-bob", name: "Bob Stone", kind: "user", avatar_url: null },
    body: "Look at this",
    parent: null,
    mentions: [],
    attachments: [],
    reactions: [],
    created_at: "2026-01-01T00:00:00.000Z",
    edited_at: null,
    agent_read: false,
    ...extra,
  };
  return { type: "message.created", project_id: "p1", data: { message } };
}

const mention = (id: string) => ({ kind: "user", ref: id, id, label: id, found: true });
const mentionOfAda = [mention("u-ada")];
const replyToAda = { id: "m0", author: "Ada Lovelace", preview: "", deleted: false };
const agent = { id: "a1", name: "Builder", kind: "agent" as const, avatar_url: null };

const DEFAULTS: Record<CategoryKey, boolean> = {
  mentions: true,
  replies: true,
  agents: false,
  todos: false,
  reviews: true,
};
const only = (changes: Partial<Record<CategoryKey, boolean>>) => (key: CategoryKey) =>
  ({ ...DEFAULTS, ...changes })[key];

beforeEach(() => {
  localStorage.clear();
  mocks.local = false;
});
afterEach(() => localStorage.clear());

describe("the notification decision", () => {
  it("follows the decision order for each kind of event", () => {
    const cases: [string, TovraEvent, ReturnType<typeof only>, string | undefined][] = [
      ["mention", messageEvent({ mentions: mentionOfAda }), only({}), "Bob Stone mentioned you"],
      ["reply", messageEvent({ parent: replyToAda }), only({}), "Bob Stone replied to you"],
      ["plain message", messageEvent(), only({ agents: true }), undefined],
      [
        "own message",
        messageEvent({ author: { ...agent, id: "u-ada" }, mentions: mentionOfAda }),
        only({}),
        undefined,
      ],
      [
        "silent mention",
        messageEvent({ silent: true, mentions: mentionOfAda }),
        only({}),
        "Bob Stone mentioned you",
      ],
      ["silent reply", messageEvent({ silent: true, parent: replyToAda }), only({}), undefined],
      [
        "mention, mentions off",
        messageEvent({ mentions: mentionOfAda, parent: replyToAda }),
        only({ mentions: false }),
        "Bob Stone replied to you",
      ],
      [
        "agent mention, mentions off",
        messageEvent({ author: agent, mentions: mentionOfAda }),
        only({ mentions: false, agents: true }),
        undefined,
      ],
      ["agent message", messageEvent({ author: agent }), only({ agents: true }), "Builder (agent)"],
      ["agent message, default categories", messageEvent({ author: agent }), only({}), undefined],
      [
        "agent mention of someone else",
        messageEvent({ author: agent, mentions: [mention("u-bob")] }),
        only({ agents: true }),
        "Builder (agent)",
      ],
      [
        "todo change",
        { type: "todo.changed", project_id: "p1", data: {} },
        only({ todos: true }),
        "Tovra",
      ],
      [
        "todo change, default",
        { type: "todo.changed", project_id: "p1", data: {} },
        only({}),
        undefined,
      ],
      ["review", { type: "review.created", project_id: "p1", data: {} }, only({}), "Tovra"],
      [
        "review, off",
        { type: "review.created", project_id: "p1", data: {} },
        only({ reviews: false }),
        undefined,
      ],
      ["other type", { type: "message.updated", project_id: "p1", data: {} }, only({}), undefined],
      ["no message", { type: "message.created", project_id: "p1", data: {} }, only({}), undefined],
    ];
    for (const [name, event, isOn, title] of cases) {
      expect([name, announcementFor(event, ada, isOn)?.title]).toEqual([name, title]);
    }
    expect(announcementFor(messageEvent({ mentions: mentionOfAda }), null)).toBeUndefined();
  });

  it("gives fixed texts for todos and reviews and a message target for messages", () => {
    expect(announcementFor({ type: "review.created", project_id: "p1", data: {} }, ada)).toEqual({
      title: "Tovra",
      body: "An agent requested a work review",
      target: "/app/p/p1?tab=reviews",
    });
    expect(
      announcementFor(
        { type: "todo.changed", project_id: "p1", data: {} },
        ada,
        only({ todos: true }),
      )?.body,
    ).toBe("A todo list changed");
    expect(announcementFor(messageEvent({ mentions: mentionOfAda }), ada)?.target).toBe(
      "/app/p/p1?msg=m1",
    );
  });

  it("folds white space, cuts to 140 units and names attachments", () => {
    const long = "x".repeat(300);
    const cases: [string, string][] = [
      ["", "(attachment)"],
      ["   \n\t ", " "],
      ["  two\n\nlines  ", " two lines "],
      [long, "x".repeat(140)],
      [`${"😀".repeat(70)}z`, "😀".repeat(70)],
    ];
    for (const [body, text] of cases) expect([body, notificationText(body)]).toEqual([body, text]);
  });

  it("shows nothing until switched on, reads storage at every event and ignores local changes", () => {
    const show = vi.fn();
    const event = messageEvent({ mentions: mentionOfAda });
    handleEvent(event, ada, show);
    expect(show).not.toHaveBeenCalled();
    setNotificationsEnabled(true);
    handleEvent(event, ada, show);
    expect(show).toHaveBeenCalledWith(
      "Bob Stone mentioned you",
      "Look at this",
      "/app/p/p1?msg=m1",
    );
    setCategory("mentions", false);
    handleEvent(event, ada, show);
    expect(show).toHaveBeenCalledTimes(1);
    mocks.local = true;
    handleEvent({ type: "review.created", project_id: "p1", data: {} }, ada, show);
    expect(show).toHaveBeenCalledTimes(1);
  });
});

describe("notification preferences", () => {
  it("are off with nothing stored and on only for exactly 1", () => {
    expect(notificationsEnabled()).toBe(false);
    for (const [stored, on] of [
      ["1", true],
      ["0", false],
      ["true", false],
    ] as const) {
      localStorage.setItem("tovra.notify", stored);
      expect([stored, notificationsEnabled()]).toEqual([stored, on]);
    }
  });

  it("fall back to the defaults for unreadable or missing category values", () => {
    const keys: CategoryKey[] = ["mentions", "replies", "agents", "todos", "reviews"];
    const cases: [string | null, boolean[]][] = [
      [null, [true, true, false, false, true]],
      ["not json", [true, true, false, false, true]],
      ["[false]", [true, true, false, false, true]],
      ['{"replies":false,"todos":true}', [true, false, false, true, true]],
      ['{"mentions":"no"}', [true, true, false, false, true]],
    ];
    for (const [stored, values] of cases) {
      if (stored === null) localStorage.removeItem("tovra.notify.categories");
      else localStorage.setItem("tovra.notify.categories", stored);
      expect([stored, keys.map(categoryOn)]).toEqual([stored, values]);
    }
  });

  it("store one category without touching the others, replacing unreadable storage", () => {
    localStorage.setItem("tovra.notify.categories", '{"agents":true}');
    setCategory("replies", false);
    expect(JSON.parse(localStorage.getItem("tovra.notify.categories") ?? "")).toEqual({
      agents: true,
      replies: false,
    });
    localStorage.setItem("tovra.notify.categories", "{broken");
    setCategory("todos", true);
    expect(localStorage.getItem("tovra.notify.categories")).toBe('{"todos":true}');
  });
});
