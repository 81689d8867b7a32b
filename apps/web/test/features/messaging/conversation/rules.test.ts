import { beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../../src/core/api/error";
import { AUTHOR_COLORS } from "../../../../src/core/display";
import {
  arrivalText,
  clearErrorText,
  deleteErrorText,
  editErrorText,
  editStep,
  isOwn,
  messageLink,
  profilePath,
  tapTogglesToolbar,
  toolbarItems,
} from "../../../../src/features/messaging/conversation/rules";
import { ada, adaBot } from "./fixtures";

const mocks = vi.hoisted(() => ({ api: { listWorkspaceMembers: vi.fn() } }));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));

const { colorOf, loadNameColors, nameColorMap, resetNameColors } = await import(
  "../../../../src/features/messaging/conversation/name-colors"
);

describe("ownership and profile links", () => {
  it.each([
    ["the signed-in user's message", ada, "u-ada", true],
    ["someone else's message", ada, "u-bob", false],
    ["an agent carrying the user's id", adaBot, "u-ada", false],
    ["any message with nobody signed in", ada, undefined, false],
    ["a user without id, nobody signed in", { ...ada, id: "" }, undefined, false],
  ] as const)("%s is own: %s", (_n, author, userId, own) => {
    expect(isOwn({ author }, userId)).toBe(own);
  });

  it("links users, agents, and nobody without an id", () => {
    expect(profilePath(ada)).toBe("/app/u/u-ada");
    expect(profilePath(adaBot)).toBe("/app/ag/u-ada");
    expect(profilePath({ ...ada, id: "" })).toBeUndefined();
  });
});

describe("toolbarItems", () => {
  const base = { own: false, agentRead: false, extended: false };
  it.each([
    ["others' message", base, ["react", "reply", "convert"]],
    [
      "others' message with Shift",
      { ...base, extended: true },
      ["react", "reply", "pin", "copy-link", "forward", "copy-id", "convert"],
    ],
    ["own message", { ...base, own: true }, ["react", "reply", "edit", "convert", "delete"]],
    [
      "own message read by an agent",
      { ...base, own: true, agentRead: true },
      ["react", "reply", "locked", "convert"],
    ],
    [
      "own message with Shift",
      { ...base, own: true, extended: true },
      ["react", "reply", "pin", "copy-link", "forward", "copy-id", "edit", "convert", "delete"],
    ],
    [
      "a pinned message with Shift offers unpinning",
      { ...base, extended: true, pinned: true },
      ["react", "reply", "unpin", "copy-link", "forward", "copy-id", "convert"],
    ],
    [
      "a view with thread features, message without thread",
      { ...base, own: true, threads: true },
      ["react", "reply", "thread", "edit", "convert", "delete"],
    ],
    [
      "a message that already has a thread",
      { ...base, threads: true, hasThread: true },
      ["react", "reply", "convert"],
    ],
  ])("%s", (_n, input, items) => {
    expect(toolbarItems(input)).toEqual(items);
  });

  it("opens on a tap except on links, buttons, fields and code", () => {
    document.body.innerHTML = `<div id="row"><p id="text">hi <a id="link" href="/x"><b id="bold">x</b></a></p>
      <button id="btn"><span id="icon"></span></button><textarea id="area"></textarea><pre id="pre"><code id="code"></code></pre></div>`;
    const el = (id: string) => document.getElementById(id);
    expect(tapTogglesToolbar(el("text"))).toBe(true);
    expect(tapTogglesToolbar(el("row"))).toBe(true);
    for (const id of ["link", "bold", "btn", "icon", "area", "pre", "code"]) {
      expect(tapTogglesToolbar(el(id))).toBe(false);
    }
  });

  it("builds the message link from the base, the path and the id", () => {
    expect(messageLink("https://tovra.example", "/app/p/p1", "m-1")).toBe(
      "https://tovra.example/app/p/p1?msg=m-1",
    );
  });
});

describe("editStep", () => {
  const base = { oldBody: "Hello there", readyIds: [] as string[], uploading: false };
  it.each([
    ["empty text closes", { text: "   " }, { kind: "close" }],
    ["empty text closes even with files", { text: "", readyIds: ["f1"] }, { kind: "close" }],
    ["unchanged text closes", { text: "  Hello there \n" }, { kind: "close" }],
    [
      "unchanged text with a new file saves",
      { text: "Hello there", readyIds: ["f1"] },
      { kind: "save", body: "Hello there", attachmentIds: ["f1"] },
    ],
    [
      "changed text saves trimmed",
      { text: "  Hello you  " },
      { kind: "save", body: "Hello you", attachmentIds: [] },
    ],
    [
      "a running upload waits",
      { text: "Hello you", uploading: true },
      { kind: "wait", error: "Wait for uploads to finish" },
    ],
    [
      "a running upload with unchanged text still closes",
      { text: "Hello there", uploading: true },
      { kind: "close" },
    ],
  ])("%s", (_n, input, step) => {
    expect(editStep({ ...base, ...input })).toEqual(step);
  });
});

describe("error texts", () => {
  const other = new ApiClientError(500, "database on fire");
  const blank = new ApiClientError(500, "");
  it.each([
    [
      editErrorText,
      409,
      "An agent has read this message - it can no longer be edited.",
      "Could not edit",
    ],
    [
      deleteErrorText,
      409,
      "An agent has read this message - it can no longer be deleted.",
      "Could not delete",
    ],
    [
      clearErrorText,
      403,
      "Only workspace owners and admins can clear the chat.",
      "Could not clear the chat",
    ],
  ])(
    "%o: the special status, the error's message, else the fallback",
    (fn, status, special, fallback) => {
      expect(fn(new ApiClientError(status, "whatever the server says"))).toBe(special);
      expect(fn(other)).toBe("database on fire");
      expect(fn(blank)).toBe(fallback);
      expect(fn("not an error")).toBe(fallback);
    },
  );

  it("does not give the edit text for a 403, nor the clear text for a 409", () => {
    expect(editErrorText(new ApiClientError(403, "Only the author can edit a message"))).toBe(
      "Only the author can edit a message",
    );
    expect(clearErrorText(new ApiClientError(409, "busy"))).toBe("busy");
  });
});

describe("name colours", () => {
  beforeEach(() => {
    resetNameColors();
    mocks.api.listWorkspaceMembers.mockReset();
  });

  const member = (name: string, name_color?: string) => ({
    role: "member" as const,
    user: { id: name, email: "", name, avatar_url: null, created_at: "", name_color },
  });

  it("maps the names of members who chose a colour", () => {
    expect(nameColorMap([member("Ada", "#ff0000"), member("Bob")])).toEqual(
      new Map([["Ada", "#ff0000"]]),
    );
  });

  it("draws chosen colours, hashes the rest, and loads a workspace only once", async () => {
    mocks.api.listWorkspaceMembers.mockResolvedValue({ members: [member("Ada", "#ff0000")] });
    await loadNameColors("w1");
    await loadNameColors("w1");
    expect(mocks.api.listWorkspaceMembers).toHaveBeenCalledTimes(1);
    expect(colorOf("Ada")).toBe("#ff0000");
    // "Ab" hashes to 2113, and 2113 mod 8 = 1.
    expect(colorOf("Ab")).toBe(AUTHOR_COLORS[1]);

    mocks.api.listWorkspaceMembers.mockResolvedValue({ members: [] });
    await loadNameColors("w2");
    expect(mocks.api.listWorkspaceMembers).toHaveBeenCalledTimes(2);
    // Another workspace's colours no longer apply.
    expect(AUTHOR_COLORS).toContain(colorOf("Ada"));
  });

  it("falls back to hashed colours on failure and tries again next time", async () => {
    mocks.api.listWorkspaceMembers.mockRejectedValueOnce(new Error("offline"));
    await loadNameColors("w1");
    expect(colorOf("Ada")).toMatch(/^#[0-9a-f]{6}$/);
    mocks.api.listWorkspaceMembers.mockResolvedValueOnce({ members: [member("Ada", "#00ff00")] });
    await loadNameColors("w1");
    expect(mocks.api.listWorkspaceMembers).toHaveBeenCalledTimes(2);
    expect(colorOf("Ada")).toBe("#00ff00");
  });
});

describe("arrivalText", () => {
  it.each([
    ["hello **there**", "Ada Lovelace: hello there"],
    ["see [the docs](https://example.com)\n\nand more", "Ada Lovelace: see the docs and more"],
    ["", "Ada Lovelace: (attachment)"],
  ])("reads %j as %j", (body, heard) => {
    expect(arrivalText({ author: ada, body })).toBe(heard);
  });
});
