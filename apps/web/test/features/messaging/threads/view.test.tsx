// The thread features inside a conversation view: reactions, pins, the thread chip and event line,
// the threads list and the create-thread dialog, against a stubbed facade.
import { cleanup, fireEvent, render, screen, waitFor, within } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../../src/core/api/error";
import { SessionProvider } from "../../../../src/core/auth/session-context";
import type { Message, ThreadSummary, ThreadView } from "../../../../src/core/records";
import { ConversationView } from "../../../../src/features/messaging/conversation/ConversationView";
import { setUnreadRefresh } from "../../../../src/features/messaging/conversation/unread";
import { answerConversationBasics } from "../../../support/conversation-api";
import { deliver, forgetSubscribers } from "../../../support/fake-events";
import { ada, bob, msg } from "../conversation/fixtures";

const mocks = vi.hoisted(() => ({
  api: {
    session: vi.fn(),
    listMessages: vi.fn(),
    markConversationRead: vi.fn(),
    listPins: vi.fn(),
    getProject: vi.fn(),
    listWorkspaceMembers: vi.fn(),
    mentionables: vi.fn(),
    toggleReaction: vi.fn(),
    pinMessage: vi.fn(),
    createThread: vi.fn(),
    listThreads: vi.fn(),
  },
}));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));
vi.mock("../../../../src/core/events", () => import("../../../support/fake-events"));

const emit = (type: string, data: Record<string, unknown>) =>
  deliver({ type, project_id: "p1", data: { conversation_id: "c1", ...data } });

const user = { id: "u-ada", email: "a@x", name: "Ada Lovelace", avatar_url: null, created_at: "" };

beforeEach(() => {
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  answerConversationBasics(mocks.api, user);
  setUnreadRefresh(() => {});
});
afterEach(() => {
  cleanup();
  forgetSubscribers();
});

async function mount(messages: Message[], onOpenThread?: (t: ThreadSummary) => void) {
  mocks.api.listMessages.mockResolvedValueOnce({ messages, has_more: false });
  render(() => (
    <SessionProvider>
      <ConversationView conversationId="c1" projectId="p1" onOpenThread={onOpenThread} />
    </SessionProvider>
  ));
  await waitFor(() => expect(document.querySelector(".msg-row, .thread-event")).toBeTruthy());
}

const row = (id: string) => document.getElementById(`msg-${id}`) as HTMLElement;
/** The row with the pointer on it, which shows its toolbar. */
const pointedAt = (id: string) => {
  fireEvent.mouseEnter(row(id));
  return row(id);
};
const holdShift = () => fireEvent.keyDown(window, { key: "Shift" });
const deferred = <T,>() => {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => {
    resolve = r;
  });
  return { promise, resolve };
};

describe("reactions", () => {
  it("shows each reaction with its count and reactors, and a click puts in the server's list", async () => {
    await mount([
      msg({
        id: "m",
        reactions: [
          { emoji: "👍", count: 2, mine: true, names: ["Ada Lovelace", "Bob Stone"] },
          { emoji: "🎉", count: 1, mine: false, names: ["Bob Stone"] },
        ],
      }),
    ]);
    const chip = within(row("m")).getByRole("button", { name: "👍 2" });
    expect(chip.getAttribute("title")).toBe("Ada Lovelace, Bob Stone");
    expect(chip.classList.contains("mine")).toBe(true);
    expect(within(row("m")).getByRole("button", { name: "🎉 1" }).classList).not.toContain("mine");

    // Clicking a reaction that is mine takes the user off it; the count is the server's.
    mocks.api.toggleReaction.mockResolvedValueOnce({
      reactions: [{ emoji: "🎉", count: 1, mine: false, names: ["Bob Stone"] }],
    });
    fireEvent.click(chip);
    expect(mocks.api.toggleReaction).toHaveBeenCalledWith("m", "👍");
    await waitFor(() => expect(within(row("m")).queryByRole("button", { name: /👍/ })).toBeNull());
    expect(within(row("m")).getAllByRole("button", { name: /\d$/ })).toHaveLength(1);
  });

  it("offers the four quick reactions first in the toolbar; a failure changes nothing", async () => {
    await mount([msg({ id: "m", author: bob })]);
    const tools = within(pointedAt("m")).getAllByRole("button", { name: /^React with/ });
    expect(tools.map((b) => [b.getAttribute("aria-label"), b.getAttribute("title")])).toEqual([
      ["React with 👀", "React 👀"],
      ["React with ✅", "React ✅"],
      ["React with ❤️", "React ❤️"],
      ["React with 🎉", "React 🎉"],
    ]);
    mocks.api.toggleReaction.mockResolvedValueOnce({
      reactions: [{ emoji: "❤️", count: 3, mine: true, names: ["A", "B", "C"] }],
    });
    fireEvent.click(tools[2] as HTMLElement);
    expect(mocks.api.toggleReaction).toHaveBeenCalledWith("m", "❤️");
    await within(row("m")).findByRole("button", { name: "❤️ 3" });

    mocks.api.toggleReaction.mockRejectedValueOnce(new ApiClientError(500, "boom"));
    fireEvent.click(tools[0] as HTMLElement);
    await new Promise((r) => setTimeout(r, 10));
    expect(within(row("m")).getByRole("button", { name: "❤️ 3" })).toBeTruthy();
    expect(screen.queryByText("boom")).toBeNull();
  });
});

describe("pins", () => {
  it("pins and unpins from the toolbar (with Shift), showing the answer's marker", async () => {
    await mount([msg({ id: "m", body: "Remember this" })]);
    holdShift();
    mocks.api.pinMessage.mockResolvedValueOnce(
      msg({ id: "m", body: "Remember this", pinned_at: "2026-01-01T00:00:00.000Z" }),
    );
    fireEvent.click(within(pointedAt("m")).getByRole("button", { name: "Pin message" }));
    expect(mocks.api.pinMessage).toHaveBeenCalledWith("m", true);
    await within(row("m")).findByText("Pinned");
    mocks.api.pinMessage.mockResolvedValueOnce(msg({ id: "m", body: "Remember this" }));
    fireEvent.click(within(pointedAt("m")).getByRole("button", { name: "Unpin message" }));
    expect(mocks.api.pinMessage).toHaveBeenLastCalledWith("m", false);
    await waitFor(() => expect(within(row("m")).queryByText("Pinned")).toBeNull());
  });

  it("lists the pins, jumps to one, and loses the bar once the last is unpinned", async () => {
    const pinned = msg({
      id: "p",
      author: bob,
      body: `**${"x".repeat(90)}**`,
      pinned_at: "2026-01-01T00:00:00.000Z",
    });
    const image = msg({ id: "i", body: "", pinned_at: "2026-01-01T00:00:00.000Z" });
    mocks.api.listPins.mockResolvedValue({ messages: [pinned, image] });
    await mount([pinned, image, msg({ id: "last" })]);
    const toggle = await screen.findByRole("button", { name: "2 pinned" });
    expect(screen.queryByRole("list", { name: "Pinned messages" })).toBeNull();
    fireEvent.click(toggle);
    const list = screen.getByRole("list", { name: "Pinned messages" });
    const rows = within(list).getAllByRole("listitem");
    expect(rows[0]?.textContent).toBe(`Bob Stone${"x".repeat(80)}`);
    expect(rows[1]?.textContent).toContain("(attachment)");

    fireEvent.click(within(rows[0] as HTMLElement).getByText(/^x+$/));
    await waitFor(() => expect(row("p").classList.contains("msg-highlighted")).toBe(true));

    mocks.api.pinMessage.mockResolvedValue(msg({ id: "p", pinned_at: null }));
    mocks.api.listPins.mockResolvedValueOnce({ messages: [image] });
    fireEvent.click(within(rows[0] as HTMLElement).getByRole("button", { name: "Unpin message" }));
    expect(mocks.api.pinMessage).toHaveBeenCalledWith("p", false);
    await screen.findByRole("button", { name: "1 pinned" });
    mocks.api.listPins.mockResolvedValueOnce({ messages: [] });
    fireEvent.click(
      within(screen.getByRole("list", { name: "Pinned messages" })).getByRole("button", {
        name: "Unpin message",
      }),
    );
    await waitFor(() => expect(screen.queryByRole("button", { name: /pinned$/ })).toBeNull());
  });

  it("fetches the pins again on a pin change announced by the server, not on other updates", async () => {
    await mount([msg({ id: "m" })]);
    await waitFor(() => expect(mocks.api.listPins).toHaveBeenCalledTimes(1));
    mocks.api.listPins.mockResolvedValueOnce({ messages: [msg({ id: "m", pinned_at: "t" })] });
    emit("message.updated", { message: msg({ id: "m", pinned_at: "t" }) });
    await screen.findByRole("button", { name: "1 pinned" });
    const { pinned_at: _, ...withoutPin } = msg({ id: "m", body: "edited" });
    emit("message.updated", { message: withoutPin });
    await screen.findByText("edited");
    expect(mocks.api.listPins).toHaveBeenCalledTimes(2);
  });

  it("a failed pins fetch leaves an empty bar", async () => {
    mocks.api.listPins.mockRejectedValue(new Error("down"));
    await mount([msg({ id: "m" })]);
    await new Promise((r) => setTimeout(r, 10));
    expect(screen.queryByRole("button", { name: /pinned$/ })).toBeNull();
  });
});

describe("threads in the list", () => {
  const view = (fields: Partial<ThreadView> = {}): ThreadView => ({
    id: "t1",
    parent_message_id: "m",
    parent_conversation: "c1",
    title: "Launch",
    created_at: new Date(Date.now() - 3 * 3_600_000).toISOString(),
    reply_count: 0,
    created_by: "Ada Lovelace",
    parent: { author: "Ada Lovelace", preview: "When do we launch?" },
    last_reply_at: null,
    ...fields,
  });

  it("shows the chip with its count, follows thread events, and opens the thread", async () => {
    const opened = vi.fn();
    await mount([msg({ id: "m", thread: { id: "t1", title: null, reply_count: 1 } })], opened);
    const chip = within(row("m")).getByRole("button", { name: /Thread/ });
    expect(chip.textContent).toBe("Thread· 1 reply");
    emit("thread.updated", { parent_message_id: "m", thread: view({ reply_count: 2 }) });
    await waitFor(() => expect(chip.textContent).toBe("Launch· 2 replies"));
    fireEvent.click(chip);
    expect(opened).toHaveBeenCalledWith(expect.objectContaining({ id: "t1", reply_count: 2 }));
    // A message with a thread offers no second one.
    expect(within(pointedAt("m")).queryByRole("button", { name: "Create thread" })).toBeNull();
  });

  it.each([
    ["an agent to its own page", { kind: "agent", id: "ag-7" }, "/app/ag/ag-7"],
    ["a user to their profile", { kind: "user", id: "u-bob" }, "/app/u/u-bob"],
    ["an author without an id nowhere", { kind: "user", id: "" }, undefined],
  ] as const)("links the starter of a thread: %s", async (_, who, href) => {
    const announcement = msg({
      id: "a",
      author: { ...ada, ...who, name: "Starter" },
      body: "started a thread: Launch",
      mentions: [{ kind: "thread", ref: "t1", id: "t1", label: "Launch", found: true }],
    });
    await mount([announcement], vi.fn());
    const name = within(row("a")).getByText("Starter");
    expect(name.getAttribute("href") ?? undefined).toBe(href);
  });

  it("draws an announcement as one line that opens the thread or the list of all threads", async () => {
    const opened = vi.fn();
    const announcement = msg({
      id: "a",
      body: "started a thread: Launch",
      mentions: [{ kind: "thread", ref: "t1", id: "t1", label: "Launch", found: true }],
    });
    const bare = msg({
      id: "b",
      body: "started a thread",
      mentions: [{ kind: "thread", ref: "t2", id: "t2", label: "", found: true }],
    });
    await mount([announcement, bare], opened);
    expect(row("a").classList.contains("thread-event")).toBe(true);
    expect(row("a").textContent).toContain("Ada Lovelacestarted a thread:Launch·See all threads");
    expect(within(pointedAt("a")).queryByRole("toolbar")).toBeNull();
    fireEvent.click(within(row("a")).getByRole("button", { name: "Launch" }));
    expect(opened).toHaveBeenLastCalledWith({ id: "t1", title: "Launch", reply_count: 0 });
    fireEvent.click(within(row("b")).getByRole("button", { name: "thread" }));
    expect(opened).toHaveBeenLastCalledWith({ id: "t2", title: null, reply_count: 0 });

    const answer = deferred<{ threads: ThreadView[] }>();
    mocks.api.listThreads.mockReturnValueOnce(answer.promise);
    fireEvent.click(within(row("a")).getByRole("button", { name: "See all threads" }));
    const dialog = await screen.findByRole("dialog", { name: "Threads" });
    expect(mocks.api.listThreads).toHaveBeenCalledWith("p1");
    expect(within(dialog).getByRole("status", { name: "Loading threads" })).toBeTruthy();
    answer.resolve({
      threads: [
        view({
          id: "t1",
          reply_count: 1,
          last_reply_at: new Date(Date.now() - 120_000).toISOString(),
        }),
        view({ id: "t2", title: null, parent: { author: "Bob", preview: "" } }),
      ],
    });
    const rows = await within(dialog).findAllByRole("button", { name: /repl/ });
    expect(rows.map((r) => r.textContent)).toEqual([
      "Launch2m ago1 reply · Ada Lovelace: When do we launch?",
      "Thread3h ago0 replies",
    ]);
    fireEvent.click(rows[1] as HTMLElement);
    expect(opened).toHaveBeenLastCalledWith({ id: "t2", title: null, reply_count: 0 });
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Threads" })).toBeNull());
  });

  it("opens the list from the bar; an empty list says how to start one; Escape closes it", async () => {
    await mount([msg({ id: "m" })], vi.fn());
    mocks.api.listThreads.mockResolvedValueOnce({ threads: [] });
    fireEvent.click(screen.getByRole("button", { name: "Threads" }));
    await screen.findByText("No threads yet — start one from a message.");
    fireEvent.keyDown(screen.getByRole("dialog", { name: "Threads" }), { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("keeps the spinner when the list cannot be fetched", async () => {
    await mount([msg({ id: "m" })], vi.fn());
    mocks.api.listThreads.mockRejectedValueOnce(new Error("down"));
    fireEvent.click(screen.getByRole("button", { name: "Threads" }));
    const dialog = await screen.findByRole("dialog", { name: "Threads" });
    await new Promise((r) => setTimeout(r, 10));
    expect(within(dialog).getByRole("status", { name: "Loading threads" })).toBeTruthy();
  });

  it("has no Threads button and no Create thread without thread features", async () => {
    await mount([msg({ id: "m" })]);
    expect(screen.queryByRole("button", { name: "Threads" })).toBeNull();
    expect(within(pointedAt("m")).queryByRole("button", { name: "Create thread" })).toBeNull();
  });
});

describe("creating a thread", () => {
  async function openDialog(opened = vi.fn()) {
    await mount([msg({ id: "m", author: ada })], opened);
    fireEvent.click(within(pointedAt("m")).getByRole("button", { name: "Create thread" }));
    const dialog = await screen.findByRole("dialog", { name: "Create thread" });
    const field = within(dialog).getByPlaceholderText(
      "Thread title (optional)",
    ) as HTMLInputElement;
    return { dialog, field, opened };
  }

  it("sends the trimmed title and opens the answered thread", async () => {
    const { dialog, field, opened } = await openDialog();
    expect(
      within(dialog).getByText(
        "A dedicated conversation under this message, so side topics don't drown the channel.",
      ),
    ).toBeTruthy();
    expect(field.maxLength).toBe(120);
    await waitFor(() => expect(document.activeElement).toBe(field));
    const answer = deferred<{ thread: ThreadView }>();
    mocks.api.createThread.mockReturnValueOnce(answer.promise);
    fireEvent.input(field, { target: { value: "  Launch plan  " } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Create thread" }));
    await within(dialog).findByRole("button", { name: "Creating..." });
    expect(mocks.api.createThread).toHaveBeenCalledWith("m", "Launch plan");
    answer.resolve({
      thread: {
        id: "t9",
        parent_message_id: "m",
        parent_conversation: "c1",
        title: "Launch plan",
        created_at: "",
        reply_count: 0,
        created_by: "Ada",
        parent: { author: "Ada", preview: "" },
        last_reply_at: null,
      },
    });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(opened).toHaveBeenCalledWith({ id: "t9", title: "Launch plan", reply_count: 0 });
  });

  it("sends no title when the field is blank, shows failures, and starts empty again", async () => {
    const { dialog, field } = await openDialog();
    fireEvent.input(field, { target: { value: "   " } });
    mocks.api.createThread.mockRejectedValueOnce(
      new ApiClientError(400, "threads cannot be nested"),
    );
    fireEvent.click(within(dialog).getByRole("button", { name: "Create thread" }));
    await within(dialog).findByText("threads cannot be nested");
    expect(mocks.api.createThread).toHaveBeenCalledWith("m");
    expect(mocks.api.createThread.mock.calls[0]).toHaveLength(1);

    mocks.api.createThread.mockRejectedValueOnce(new ApiClientError(500, ""));
    fireEvent.click(within(dialog).getByRole("button", { name: "Create thread" }));
    await within(dialog).findByText("Could not create thread");

    fireEvent.input(field, { target: { value: "Leftover" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fireEvent.click(within(pointedAt("m")).getByRole("button", { name: "Create thread" }));
    const again = await screen.findByRole("dialog", { name: "Create thread" });
    expect((within(again).getByRole("textbox") as HTMLInputElement).value).toBe("");
    expect(within(again).queryByRole("alert")).toBeNull();
  });
});
