import { cleanup, fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Brief } from "../../../../src/core/records";

const mocks = vi.hoisted(() => ({
  api: {
    listBriefs: vi.fn(),
    createBrief: vi.fn(),
    updateBrief: vi.fn(),
    briefConversation: vi.fn(),
    listMessages: vi.fn(),
    postMessage: vi.fn(),
  },
  local: false,
}));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));
vi.mock("../../../../src/core/events", () => import("../../../support/fake-events"));
vi.mock("../../../../src/core/session", () => ({ isLocal: () => mocks.local }));

import { BriefsWindow } from "../../../../src/features/work/briefs/BriefsWindow";
import { deliver } from "../../../support/fake-events";

const brief = (fields: Partial<Brief> = {}): Brief => ({
  id: "b1",
  project_id: "p1",
  issue_id: null,
  title: "The flow",
  summary: "",
  scene: {},
  status: "open",
  author_name: "Ada",
  created_at: "2030-01-01T00:00:00.000Z",
  ...fields,
});

const message = (id: string, body: string, at: string) => ({
  id,
  conversation_id: "c1",
  author: { kind: "user", id: "u1", name: "Ada", avatar_url: null },
  body,
  parent: null,
  attachments: [],
  reactions: [],
  created_at: at,
  edited_at: null,
  agent_read: false,
});

beforeEach(() => {
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.local = false;
  mocks.api.listBriefs.mockResolvedValue({ briefs: [brief()], policy: "on_request" });
  mocks.api.briefConversation.mockResolvedValue({ id: "c1" });
  mocks.api.listMessages.mockResolvedValue({ messages: [], has_more: false });
});
afterEach(() => cleanup());

function openWindow() {
  const onClose = vi.fn();
  const onChanged = vi.fn();
  render(() => (
    <BriefsWindow projectId="p1" policy="never" onClose={onClose} onChanged={onChanged} />
  ));
  return { onClose, onChanged };
}

describe("the briefs window", () => {
  it("starts from the project's policy and follows the list's, with the local note only locally", async () => {
    mocks.local = true;
    let answer!: (value: unknown) => void;
    mocks.api.listBriefs.mockReturnValue(new Promise((done) => (answer = done)));
    openWindow();
    const newBrief = screen.getByRole("button", { name: "New brief" }) as HTMLButtonElement;
    expect(newBrief.disabled).toBe(true);
    expect(screen.getByText(/Never — agents must not create briefs\.$/)).toBeTruthy();
    expect(screen.getByText(/^Local mode — canvases you draw stay on this device/)).toBeTruthy();

    answer({ briefs: [], policy: "pre_merge" });
    await screen.findByText(/Pre-merge — expected before approvals\.$/);
    expect(newBrief.disabled).toBe(false);
  });

  it("closes the form without a word when creating fails, and never sends a blank title", async () => {
    mocks.api.listBriefs.mockResolvedValue({ briefs: [], policy: "on_request" });
    mocks.api.createBrief.mockRejectedValue(new Error("boom"));
    openWindow();
    fireEvent.click(await screen.findByRole("button", { name: "New brief" }));
    const title = screen.getByLabelText("Brief title — what does this explain?");
    fireEvent.submit(title.closest("form") as HTMLFormElement);
    expect(mocks.api.createBrief).not.toHaveBeenCalled();

    fireEvent.input(title, { target: { value: "  Why  " } });
    fireEvent.input(screen.getByLabelText("Summary (markdown)"), { target: { value: " *so* " } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() =>
      expect(screen.queryByLabelText("Brief title — what does this explain?")).toBeNull(),
    );
    expect(mocks.api.createBrief).toHaveBeenCalledWith("p1", {
      title: "Why",
      summary: " *so* ",
      scene: {},
    });
    expect(screen.queryByText("boom")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows comments newest first and posts the trimmed text", async () => {
    mocks.api.listMessages.mockResolvedValue({
      messages: [
        message("m1", "older", "2030-01-01T00:00:01.000Z"),
        message("m2", "newer", "2030-01-01T00:00:02.000Z"),
      ],
      has_more: false,
    });
    mocks.api.postMessage.mockResolvedValue(message("m3", "third", "2030-01-01T00:00:03.000Z"));
    openWindow();
    fireEvent.click(await screen.findByRole("button", { name: /The flow/ }));
    await screen.findByText("newer");
    const bodies = [...document.querySelectorAll(".brief-comment .md")].map((e) =>
      e.textContent?.trim(),
    );
    expect(bodies).toEqual(["newer", "older"]);
    expect(mocks.api.listMessages).toHaveBeenCalledWith("c1", { limit: 100 });

    const send = screen.getByRole("button", { name: "Send comment" }) as HTMLButtonElement;
    const field = screen.getByLabelText("Comment on this brief…") as HTMLInputElement;
    fireEvent.input(field, { target: { value: "   " } });
    expect(send.disabled).toBe(true);
    fireEvent.input(field, { target: { value: "  make it bigger  " } });
    fireEvent.click(send);
    await waitFor(() => expect(field.value).toBe(""));
    expect(mocks.api.postMessage).toHaveBeenCalledWith("c1", "make it bigger");
    expect(mocks.api.listMessages).toHaveBeenCalledTimes(2);

    // A comment posted elsewhere arrives through the event bus.
    deliver({ type: "message.created", project_id: "p1", data: { conversation_id: "c1" } });
    await waitFor(() => expect(mocks.api.listMessages).toHaveBeenCalledTimes(3));
  });

  it("resolves and reopens with the returned brief, and a failure leaves the window as it was", async () => {
    const { onChanged } = openWindow();
    fireEvent.click(await screen.findByRole("button", { name: /The flow/ }));
    mocks.api.updateBrief.mockResolvedValueOnce(brief({ status: "resolved" }));
    fireEvent.click(await screen.findByRole("button", { name: "Resolve" }));
    await screen.findByText("by Ada · resolved");
    expect(mocks.api.updateBrief).toHaveBeenCalledWith("b1", { status: "resolved" });
    expect(onChanged).toHaveBeenCalledTimes(1);

    mocks.api.updateBrief.mockRejectedValueOnce(new Error("no"));
    fireEvent.click(screen.getByRole("button", { name: "Reopen" }));
    await waitFor(() => expect(mocks.api.updateBrief).toHaveBeenCalledTimes(2));
    expect(screen.getByText("by Ada · resolved")).toBeTruthy();
    expect(onChanged).toHaveBeenCalledTimes(1);
  });
});
