import { afterEach, describe, expect, it } from "vitest";
import { relativeTime } from "../../../../src/core/display";
import type { ThreadView } from "../../../../src/core/records";
import { connect, disconnect, enterLocal } from "../../../../src/core/session";
import { currentMessageAddress } from "../../../../src/features/messaging/threads/copy";
import {
  cut,
  linkBase,
  parentSuffix,
  pinnedPreview,
  proposedIssueTitle,
  replyCountText,
  threadActivity,
  threadMention,
} from "../../../../src/features/messaging/threads/wording";

describe("reply counts", () => {
  it.each([
    [0, "0 replies"],
    [1, "1 reply"],
    [2, "2 replies"],
    [11, "11 replies"],
    [21, "21 replies"],
  ])("%i → %s", (n, text) => {
    expect(replyCountText(n)).toBe(text);
  });
});

describe("relative time at its edges", () => {
  const now = new Date(2026, 5, 15, 12, 0, 0);
  const ago = (ms: number) => new Date(now.getTime() - ms).toISOString();
  const MIN = 60_000;
  const HOUR = 60 * MIN;
  const DAY = 24 * HOUR;
  it.each([
    ["59.999 s", ago(MIN - 1), "just now"],
    ["exactly a minute", ago(MIN), "1m ago"],
    ["a moment short of an hour", ago(HOUR - 1), "59m ago"],
    ["exactly an hour", ago(HOUR), "1h ago"],
    ["a moment short of a day", ago(DAY - 1), "23h ago"],
    ["exactly a day", ago(DAY), "1d ago"],
    ["a moment short of a week", ago(7 * DAY - 1), "6d ago"],
    // A clock a little ahead of ours must not produce a negative count.
    ["a time in the future", new Date(now.getTime() + 5 * MIN).toISOString(), "just now"],
    ["an unreadable time", "yesterday-ish", ""],
    ["no time at all", null, ""],
  ])("%s", (_n, time, text) => {
    expect(relativeTime(time, now)).toBe(text);
  });

  it("writes a week and older as month and day, adding the year only for another year", () => {
    const week = relativeTime(ago(7 * DAY), now);
    expect(week).toBe(
      new Date(now.getTime() - 7 * DAY).toLocaleDateString(undefined, {
        month: "short",
        day: "numeric",
      }),
    );
    expect(week).not.toMatch(/2026/);
    expect(relativeTime(new Date(2025, 11, 31, 23, 0).toISOString(), now)).toMatch(/2025/);
  });
});

describe("threads list rows", () => {
  const view = (fields: Partial<ThreadView>): ThreadView => ({
    id: "t1",
    parent_message_id: "m1",
    parent_conversation: "c1",
    title: null,
    created_at: "2026-06-15T08:00:00.000Z",
    reply_count: 0,
    created_by: "Ada",
    parent: { author: "Ada", preview: "Where do we ship?" },
    last_reply_at: null,
    ...fields,
  });
  const now = new Date("2026-06-15T12:00:00.000Z");

  it("dates a thread by its last reply, or by its start when nobody replied", () => {
    expect(threadActivity(view({ last_reply_at: "2026-06-15T11:30:00.000Z" }), now)).toBe(
      "30m ago",
    );
    expect(threadActivity(view({}), now)).toBe("4h ago");
  });

  it("adds the parent's author and preview only when there is a preview", () => {
    expect(parentSuffix(view({}))).toBe(" · Ada: Where do we ship?");
    expect(parentSuffix(view({ parent: { author: "Ada", preview: "" } }))).toBe("");
  });
});

describe("previews", () => {
  it("cuts the pinned line to 80 characters of plain text, or says it is an attachment", () => {
    const long = `**${"a".repeat(100)}**`;
    expect(pinnedPreview({ body: long })).toBe("a".repeat(80));
    expect(pinnedPreview({ body: "See [the plan](https://x.example/plan) now" })).toBe(
      "See the plan now",
    );
    expect(pinnedPreview({ body: "![diagram](/files/d.png)" })).toBe("(attachment)");
    expect(pinnedPreview({ body: "" })).toBe("(attachment)");
  });

  it("proposes 60 characters as the issue title, and nothing for a picture alone", () => {
    expect(proposedIssueTitle({ body: `# ${"word ".repeat(30)}` })).toBe(
      "word ".repeat(12).slice(0, 60),
    );
    expect(proposedIssueTitle({ body: "![screenshot](/a.png)" })).toBe("");
  });

  it("never cuts an emoji in half", () => {
    expect(cut("🎉🎉🎉", 2)).toBe("🎉🎉");
    expect(cut("short", 10)).toBe("short");
  });

  it("finds the thread mention that turns a message into an announcement", () => {
    const thread = { kind: "thread", ref: "t1", id: "t1", label: "Ship", found: true };
    const person = { kind: "user", ref: "ada", id: "u1", label: "Ada", found: true };
    expect(threadMention({ mentions: [person, thread] })).toEqual(thread);
    expect(threadMention({ mentions: [person] })).toBeUndefined();
    expect(threadMention({})).toBeUndefined();
  });
});

describe("copy link address", () => {
  afterEach(() => {
    disconnect();
    localStorage.clear();
    history.replaceState(null, "", "/");
  });

  it("puts the server address, the current path and the message id together in server mode", () => {
    history.replaceState(null, "", "/app/p/p-1");
    connect("https://tovra.example/", "token");
    expect(currentMessageAddress("m-42")).toBe("https://tovra.example/app/p/p-1?msg=m-42");
  });

  it("uses the page's own origin when no server address is stored", () => {
    history.replaceState(null, "", "/app/p/p-1");
    disconnect();
    expect(currentMessageAddress("m-42")).toBe(`${window.location.origin}/app/p/p-1?msg=m-42`);
  });

  it("uses the page's own origin in local mode, even with an earlier server still stored", () => {
    history.replaceState(null, "", "/app/p/p-1");
    connect("https://tovra.example", "token");
    enterLocal();
    expect(currentMessageAddress("m-42")).toBe(`${window.location.origin}/app/p/p-1?msg=m-42`);
    expect(linkBase(true, "https://tovra.example", "tovra://app")).toBe("tovra://app");
    expect(linkBase(false, "", "tovra://app")).toBe("tovra://app");
  });
});
