import { cleanup, fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SessionProvider } from "../../../../src/core/auth/session-context";
import type { TovraEvent } from "../../../../src/core/events";
import type { ThreadSummary } from "../../../../src/core/records";
import { setUnreadRefresh } from "../../../../src/features/messaging/conversation/unread";
import { ThreadPanel } from "../../../../src/features/messaging/threads/ThreadPanel";
import { answerConversationBasics } from "../../../support/conversation-api";

const mocks = vi.hoisted(() => ({
  api: {
    session: vi.fn(),
    listMessages: vi.fn(),
    markConversationRead: vi.fn(),
    listPins: vi.fn(),
    getProject: vi.fn(),
    listWorkspaceMembers: vi.fn(),
    mentionables: vi.fn(),
  },
}));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));
vi.mock("../../../../src/core/events", () => ({
  subscribe: (_handler: (e: TovraEvent) => void) => () => {},
}));

const WIDTH_KEY = "tovra.threadWidth";

function setWindowWidth(width: number) {
  Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
  window.dispatchEvent(new Event("resize"));
}

beforeEach(() => {
  localStorage.clear();
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  answerConversationBasics(mocks.api, null);
  mocks.api.listMessages.mockResolvedValue({ messages: [], has_more: false });
  setUnreadRefresh(() => {});
  setWindowWidth(1200);
});
afterEach(() => cleanup());

const thread: ThreadSummary = { id: "t1", title: "Launch plan", reply_count: 1 };

function open(t: ThreadSummary = thread) {
  const onClose = vi.fn();
  render(() => (
    <SessionProvider>
      <ThreadPanel thread={t} projectId="p1" onClose={onClose} />
    </SessionProvider>
  ));
  return onClose;
}

const panel = () => screen.getByRole("complementary", { name: "Thread" });
const separator = () => screen.queryByRole("separator", { name: "Resize thread panel" });
const width = () => panel().style.width;

describe("the thread panel", () => {
  it("shows the thread's title and the count it was opened with, and its own conversation", async () => {
    const onClose = open();
    expect(panel().textContent).toContain("Launch plan");
    expect(panel().textContent).toContain("1 reply");
    await waitFor(() => expect(mocks.api.listMessages).toHaveBeenCalledWith("t1", { limit: 50 }));
    await screen.findByText("No messages yet");
    // Inside a thread there are no thread features.
    expect(screen.queryByRole("button", { name: /Threads/ })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Close thread" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    cleanup();
    open({ id: "t2", title: null, reply_count: 0 });
    expect(panel().textContent).toContain("Thread0 replies");
  });

  it.each([
    ["nothing stored", null, "384px"],
    ["a stored width", "455.5", "455.5px"],
    ["a stored 0", "0", "384px"],
    ["a stored non-number", "wide", "384px"],
    ["a stored width wider than the window, clamped as a drag would be", "2000", "1080px"],
  ])("opens at %s", (_n, stored, expected) => {
    if (stored !== null) localStorage.setItem(WIDTH_KEY, stored);
    open();
    expect(width()).toBe(expected);
  });

  it("follows a drag between 260 px and 90% of the window, and keeps the width for the next panel", () => {
    open();
    const edge = separator() as HTMLElement;
    // Moving without pressing does nothing.
    fireEvent.pointerMove(edge, { clientX: 600, pointerId: 1 });
    expect(width()).toBe("384px");
    fireEvent.pointerDown(edge, { button: 0, clientX: 816, pointerId: 1 });
    fireEvent.pointerMove(edge, { clientX: 10, pointerId: 1 });
    expect(width()).toBe("1080px");
    fireEvent.pointerMove(edge, { clientX: 1190, pointerId: 1 });
    expect(width()).toBe("260px");
    fireEvent.pointerMove(edge, { clientX: 700, pointerId: 1 });
    expect(width()).toBe("500px");
    expect(localStorage.getItem(WIDTH_KEY)).toBeNull();
    fireEvent.pointerUp(edge, { clientX: 700, pointerId: 1 });
    expect(localStorage.getItem(WIDTH_KEY)).toBe("500");
    // After the drag, moves change nothing.
    fireEvent.pointerMove(edge, { clientX: 100, pointerId: 1 });
    expect(width()).toBe("500px");

    cleanup();
    open();
    expect(width()).toBe("500px");
  });

  it("stores the width when the pointer is cancelled too", () => {
    open();
    const edge = separator() as HTMLElement;
    fireEvent.pointerDown(edge, { button: 0, clientX: 816, pointerId: 1 });
    fireEvent.pointerMove(edge, { clientX: 900, pointerId: 1 });
    fireEvent.pointerCancel(edge, { pointerId: 1 });
    expect(localStorage.getItem(WIDTH_KEY)).toBe("300");
  });

  it("switches to the whole window and back; Escape restores without closing", () => {
    const onClose = open();
    const enlarge = screen.getByRole("button", { name: "Enlarge thread" });
    expect(enlarge.getAttribute("title")).toBe("Enlarge to fullscreen");
    fireEvent.click(enlarge);
    expect(panel().classList.contains("thread-panel-cover")).toBe(true);
    const restore = screen.getByRole("button", { name: "Restore thread panel" });
    expect(restore.getAttribute("title")).toBe("Restore");
    // No drag while the panel covers the window.
    fireEvent.pointerDown(separator() as HTMLElement, { button: 0, clientX: 500, pointerId: 1 });
    fireEvent.pointerMove(separator() as HTMLElement, { clientX: 100, pointerId: 1 });
    fireEvent.pointerUp(separator() as HTMLElement, { pointerId: 1 });
    expect(localStorage.getItem(WIDTH_KEY)).toBeNull();

    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(panel().classList.contains("thread-panel-cover")).toBe(false);
    expect(width()).toBe("384px");
    expect(screen.getByRole("button", { name: "Enlarge thread" })).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole("button", { name: "Enlarge thread" }));
    fireEvent.click(screen.getByRole("button", { name: "Restore thread panel" }));
    expect(panel().classList.contains("thread-panel-cover")).toBe(false);
  });

  it("covers narrow windows, without the separator or the toggle", () => {
    setWindowWidth(600);
    open();
    expect(panel().classList.contains("thread-panel-cover")).toBe(true);
    expect(separator()).toBeNull();
    expect(screen.queryByRole("button", { name: "Enlarge thread" })).toBeNull();
    expect(screen.getByRole("button", { name: "Close thread" })).toBeTruthy();
    setWindowWidth(640);
    expect(panel().classList.contains("thread-panel-cover")).toBe(false);
    expect(separator()).toBeTruthy();
  });

  it("resizes from the keyboard within the same limits", () => {
    open();
    const edge = separator() as HTMLElement;
    fireEvent.keyDown(edge, { key: "ArrowLeft" });
    expect(width()).toBe("400px");
    expect(localStorage.getItem(WIDTH_KEY)).toBe("400");
    localStorage.setItem(WIDTH_KEY, "262");
    cleanup();
    open();
    fireEvent.keyDown(separator() as HTMLElement, { key: "ArrowRight" });
    expect(width()).toBe("260px");
  });
});
