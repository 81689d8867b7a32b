import { cleanup, fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { InboxMention } from "../../../../src/core/records";
import { refreshUnread } from "../../../../src/features/messaging/conversation/unread";
import { InboxPage } from "../../../../src/features/messaging/inbox/InboxPage";
import { mentionTarget } from "../../../../src/features/messaging/inbox/links";
import { ProjectBadges } from "../../../../src/features/messaging/inbox/ProjectBadges";
import {
  badgeText,
  resetCounts,
  startUnreadRefresh,
} from "../../../../src/features/messaging/inbox/unread";
import { deliver, forgetSubscribers } from "../../../support/fake-events";

const mocks = vi.hoisted(() => ({
  api: { unread: vi.fn(), mentions: vi.fn(), myReviews: vi.fn(), markMessageRead: vi.fn() },
}));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));
vi.mock("../../../../src/core/events", () => import("../../../support/fake-events"));

beforeEach(() => {
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  resetCounts();
});
afterEach(() => {
  cleanup();
  forgetSubscribers();
});

const mention = (extra: Partial<InboxMention> = {}): InboxMention => ({
  id: "m1",
  project_id: "p1",
  issue_id: null,
  conversation_kind: "project",
  is_read: false,
  author: { name: "Bob Stone", kind: "user", avatar: "" },
  body: "Hey **@ada**, look",
  created_at: new Date().toISOString(),
  ...extra,
});

describe("mention targets", () => {
  it("lead to the issue page, the thread's parent message or the message itself", () => {
    const cases: [Partial<InboxMention>, string][] = [
      [{}, "/app/p/p1?msg=m1"],
      [{ issue_id: "i9", conversation_kind: "issue" }, "/app/p/p1/i/i9"],
      [{ conversation_kind: "thread", parent_message_id: "m0" }, "/app/p/p1?msg=m0"],
      [{ conversation_kind: "thread" }, "/app/p/p1?msg=m1"],
      [{ conversation_kind: "project", parent_message_id: "m0" }, "/app/p/p1?msg=m1"],
    ];
    for (const [extra, target] of cases) {
      expect([extra, mentionTarget(mention(extra))]).toEqual([extra, target]);
    }
  });
});

describe("sidebar badges", () => {
  it("caps unread counts at 99+ and shows nothing for 0", () => {
    expect([0, 1, 99, 100, 5000, undefined, -1].map(badgeText)).toEqual([
      "",
      "1",
      "99",
      "99+",
      "99+",
      "",
      "",
    ]);
  });

  it("shows the amber review badge before the unread one, refreshed on events and read markings", async () => {
    mocks.api.unread.mockResolvedValue({ unread: { p1: 100 }, reviews: { p1: 2 } });
    const stop = startUnreadRefresh();
    const { container } = render(() => (
      <>
        <ProjectBadges projectId="p1" />
        <ProjectBadges projectId="p2" />
      </>
    ));
    await waitFor(() => expect(container.textContent).toBe("299+"));
    const badges = [...container.querySelectorAll(".count-badge")];
    expect(badges.map((b) => [b.className, b.getAttribute("title")])).toEqual([
      ["count-badge count-badge-reviews", "2 agent review(s) awaiting a verdict"],
      ["count-badge count-badge-unread", "99+ unread"],
    ]);

    mocks.api.unread.mockResolvedValue({ unread: { p2: 1 } });
    deliver({ type: "review.responded", project_id: "p1", data: {} });
    await waitFor(() => expect(container.textContent).toBe("1"));

    // A failed refresh keeps the counts; a read marking asks again.
    mocks.api.unread.mockRejectedValue(new Error("offline"));
    deliver({ type: "message.created", project_id: "p1", data: {} });
    mocks.api.unread.mockResolvedValue({ unread: {}, reviews: {} });
    const asked = mocks.api.unread.mock.calls.length;
    refreshUnread();
    await waitFor(() => expect(container.textContent).toBe(""));
    expect(mocks.api.unread.mock.calls.length).toBe(asked + 1);

    deliver({ type: "issue.updated", project_id: "p1", data: {} });
    stop();
    deliver({ type: "message.created", project_id: "p1", data: {} });
    expect(mocks.api.unread.mock.calls.length).toBe(asked + 1);
  });
});

describe("the inbox page", () => {
  it("lists reviews awaiting a verdict and mentions, marking only unread ones when followed", async () => {
    mocks.api.myReviews.mockResolvedValue({
      reviews: [
        {
          id: "r1",
          project_id: "p1",
          title: "Add export",
          agent: { name: "Builder", avatar_url: null },
          summary: "",
          created_at: new Date().toISOString(),
          project_name: "Website",
          project_key: "WEB",
        },
      ],
    });
    mocks.api.mentions.mockResolvedValue({
      mentions: [
        mention(),
        mention({
          id: "m2",
          is_read: true,
          author: { name: "Helper", kind: "agent", avatar: "" },
          conversation_kind: "thread",
          parent_message_id: "m0",
        }),
      ],
    });
    mocks.api.markMessageRead.mockResolvedValue(undefined);
    render(() => <InboxPage />);

    const review = await screen.findByRole("link", { name: /Add export/ });
    expect(review.getAttribute("href")).toBe("/app/p/p1?tab=reviews");
    expect(review.textContent).toContain("Builder · Website WEB");
    expect(screen.getByRole("heading", { name: "Awaiting your verdict 1" })).toBeTruthy();

    const unread = await screen.findByRole("link", { name: /Bob Stone/ });
    const read = screen.getByRole("link", { name: /Helper/ });
    expect(unread.textContent).toContain("Hey @ada, look");
    expect(read.classList.contains("inbox-row-read")).toBe(true);
    expect(read.textContent).toContain("agent");
    expect(read.textContent).toContain("thread");
    expect(read.getAttribute("href")).toBe("/app/p/p1?msg=m0");

    const cancel = (e: Event) => e.preventDefault();
    document.addEventListener("click", cancel);
    fireEvent.click(read);
    expect(mocks.api.markMessageRead).not.toHaveBeenCalled();
    fireEvent.click(unread);
    document.removeEventListener("click", cancel);
    expect(mocks.api.markMessageRead).toHaveBeenCalledWith("m1");
    await waitFor(() => expect(mocks.api.mentions).toHaveBeenCalledTimes(2));

    deliver({ type: "message.created", project_id: "p1", data: {} });
    await waitFor(() => expect(mocks.api.mentions).toHaveBeenCalledTimes(3));
    mocks.api.myReviews.mockResolvedValue({ reviews: [] });
    deliver({ type: "review.responded", project_id: "p1", data: {} });
    await waitFor(() => expect(screen.queryByText("Awaiting your verdict")).toBeNull());
  });

  it("shows the empty and failure texts", async () => {
    mocks.api.myReviews.mockRejectedValue(new Error("no"));
    mocks.api.mentions.mockResolvedValue({ mentions: [] });
    render(() => <InboxPage />);
    await screen.findByText("No mentions yet — someone will say your name eventually");
    cleanup();
    mocks.api.mentions.mockRejectedValue(new Error("no"));
    render(() => <InboxPage />);
    await screen.findByText("Could not load inbox");
  });
});
