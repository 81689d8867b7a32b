import { describe, expect, it } from "vitest";
import type { Mentionables } from "../../../../src/core/records";
import {
  evaluateTrigger,
  fileExtension,
  insertPlaceholder,
  insertReference,
  isSendable,
  MAX_ATTACHMENT_BYTES,
  normalizeTag,
  type PendingState,
  parseCommand,
  popoverItems,
  readyLine,
  refusalFor,
  toggleTag,
  uploadErrorText,
} from "../../../../src/features/messaging/composer/logic";

const uploading: PendingState = { status: "uploading", isImage: false };
const ready: PendingState = { status: "ready", isImage: false, attachmentId: "a1" };
const failed: PendingState = { status: "error", isImage: false };

describe("the sendable rule", () => {
  it.each([
    ["text only", "hi", false, [], true],
    ["blank text", "  \n ", false, [], false],
    ["while sending", "hi", true, [], false],
    ["a ready attachment and no text", "", false, [ready], true],
    ["text while a file uploads", "hi", false, [ready, uploading], false],
    ["an error chip and no text", "", false, [failed], false],
    ["text beside an error chip", "hi", false, [failed], true],
  ] as const)("%s", (_, text, sending, pending, expected) => {
    expect(isSendable(text, sending, pending)).toBe(expected);
  });
});

describe("slash commands", () => {
  it.each([
    ["/clear", { kind: "clear", fresh: false }],
    ["/CLEAR", { kind: "clear", fresh: false }],
    ["  /new  ", { kind: "clear", fresh: true }],
    ["/New", { kind: "clear", fresh: true }],
    ["/clearance", { kind: "message", body: "/clearance" }],
    ["/clear now", { kind: "message", body: "/clear now" }],
    ["/todo   Write tests", { kind: "todo", task: "Write tests" }],
    ["/TODO Ship It ", { kind: "todo", task: "Ship It" }],
    ["/todo", { kind: "todo", task: "" }],
    ["  /todo  ", { kind: "todo", task: "" }],
    ["/todos", { kind: "message", body: "/todos" }],
    ["/todo\tx", { kind: "message", body: "/todo\tx" }],
    ["  hello\n", { kind: "message", body: "hello" }],
  ])("%j", (text, expected) => {
    expect(parseCommand(text)).toEqual(expected);
  });
});

describe("tags", () => {
  it.each([
    ["Front End!", "frontend"],
    ["  MCP  ", "mcp"],
    ["bug-fix_2", "bug-fix2"],
    ["Ünïcode", "ncode"],
    ["!!!", ""],
    ["a".repeat(30), "a".repeat(24)],
    [`${"x".repeat(20)}! yyyyyy`, `${"x".repeat(20)}yyyy`],
  ])("%j normalises to %j", (raw, tag) => {
    expect(normalizeTag(raw)).toBe(tag);
  });

  it("toggles: removes a selected tag, appends a new one, refuses a ninth", () => {
    expect(toggleTag(["a", "b", "c"], "b")).toEqual(["a", "c"]);
    expect(toggleTag(["a"], "b")).toEqual(["a", "b"]);
    const eight = ["t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"];
    expect(toggleTag(eight, "t9")).toEqual(eight);
    expect(toggleTag(eight, "t3")).toHaveLength(7);
  });
});

describe("adding files", () => {
  const twenty = (state: PendingState) => Array.from({ length: 20 }, () => state);

  it.each([
    ["exactly 25 MiB", MAX_ATTACHMENT_BYTES, [], undefined],
    ["one byte over 25 MiB", 26_214_401, [], "Files can be at most 25 MiB"],
    ["25,000,001 bytes (under 25 MiB)", 25_000_001, [], undefined],
    ["the 21st file", 10, twenty(uploading), "A message can have at most 20 attachments"],
    ["the 21st beside 20 ready", 10, twenty(ready), "A message can have at most 20 attachments"],
    ["20 error chips do not count", 10, twenty(failed), undefined],
    ["too large wins over too many", 26_214_401, twenty(ready), "Files can be at most 25 MiB"],
  ])("%s", (_, size, pending, expected) => {
    expect(refusalFor(size, pending)).toBe(expected);
  });

  it("names a failed upload: 413, the error's message, or the fallback", () => {
    expect(uploadErrorText(Object.assign(new Error("entity"), { status: 413 }))).toBe(
      "Files can be at most 25 MiB",
    );
    expect(uploadErrorText(Object.assign(new Error("quota full"), { status: 507 }))).toBe(
      "quota full",
    );
    expect(uploadErrorText(new Error(""))).toBe("Upload failed");
    expect(uploadErrorText("boom")).toBe("Upload failed");
  });

  it("describes a ready file by size and extension", () => {
    expect(readyLine("Shot.final.png", 1536)).toBe(
      "pasted from clipboard · 1.5 KiB · PNG · will upload on send",
    );
    expect(fileExtension("Makefile")).toBe("MAKEFILE");
    expect(fileExtension("archive.tar.gz")).toBe("GZ");
  });
});

describe("paste placeholder and caret", () => {
  it.each([
    ["caret at the end of a word", "see", 3, 3, "see [image 1] ", 14],
    ["caret after a space", "see ", 4, 4, "see [image 1] ", 14],
    ["empty text", "", 0, 0, "[image 1] ", 10],
    ["caret after a newline", "a\n", 2, 2, "a\n[image 1] ", 12],
    ["caret in the middle", "ab cd", 2, 2, "ab [image 1]  cd", 13],
    ["a selection is replaced", "see that", 4, 8, "see [image 1] ", 14],
    ["a selection after a word", "seeXYZ", 3, 6, "see [image 1] ", 14],
  ])("%s", (_, text, start, end, expectedText, caret) => {
    expect(insertPlaceholder(text, start, end, "[image 1]")).toEqual({
      text: expectedText,
      caret,
    });
  });
});

describe("the reference trigger", () => {
  it.each([
    ["@", { kind: "all", search: "", start: 0 }],
    ["hi @ad", { kind: "all", search: "ad", start: 3 }],
    ["x@ada", undefined],
    ["mail me@host", undefined],
    ["#AB", { kind: "issue", search: "AB", start: 0 }],
    ["see\n#", { kind: "issue", search: "", start: 4 }],
    ["@file:src/ma", { kind: "file", search: "src/ma", start: 0 }],
    ["@gh:acme/site:a.ts", { kind: "gh", search: "acme/site:a.ts", start: 0 }],
    ["@gh", { kind: "all", search: "gh", start: 0 }],
    ["@ada lovelace", undefined],
    ["@ada!", undefined],
    ["@a.b-c_d:e/f", { kind: "all", search: "a.b-c_d:e/f", start: 0 }],
    ["@one @two", { kind: "all", search: "two", start: 5 }],
    ["#12 @", { kind: "all", search: "", start: 4 }],
  ] as const)("%j", (text, expected) => {
    expect(evaluateTrigger(text, text.length)).toEqual(expected);
  });

  it("looks only at the text before the caret", () => {
    expect(evaluateTrigger("@ad and more", 3)).toEqual({ kind: "all", search: "ad", start: 0 });
    expect(evaluateTrigger("plain @ad", 5)).toBeUndefined();
  });
});

const mentionables = {
  users: [
    { id: "u1", name: "Ada Lovelace", avatar_url: null },
    { id: "u2", name: "Grace  Hopper", avatar_url: null },
  ],
  agents: [{ id: "g1", name: "Builder Bot", slug: "builder" }],
  issues: [
    { id: "i1", key: "ABC-1", title: "Fix login", kind: "issue", repo: "", github_number: 0 },
    {
      id: "i2",
      key: "ABC-2",
      title: "Docs",
      kind: "pull_request",
      repo: "acme/site",
      github_number: 7,
    },
    { id: "i3", key: "XYZ-3", title: "Abacus", kind: "issue", repo: "", github_number: 0 },
  ],
  repos: [{ full_name: "acme/site" }, "acme/api"],
} as unknown as Mentionables;

const sources = { mentionables, files: [], repoFiles: [] };

describe("popover items", () => {
  it("offers people, agents, issues in their order, then repositories", () => {
    const items = popoverItems({ kind: "all", search: "", start: 0 }, sources);
    expect(items.map((i) => [i.icon, i.label, i.detail, i.insert])).toEqual([
      ["@", "Ada Lovelace", "member", "@user:ada-lovelace"],
      ["@", "Grace  Hopper", "member", "@user:grace-hopper"],
      ["◆", "Builder Bot", "agent · builder", "@agent:builder"],
      ["#", "ABC-1", "Fix login", "ABC-1"],
      ["⑃", "acme/site#7", "Docs", "acme/site#7"],
      ["#", "XYZ-3", "Abacus", "XYZ-3"],
      ["⑃", "acme/site#…", "GitHub issue or PR number", "acme/site#"],
      ["⑃", "acme/api#…", "GitHub issue or PR number", "acme/api#"],
    ]);
  });

  it.each([
    [
      "# matches key or title, any case",
      { kind: "issue", search: "ab" },
      ["ABC-1", "acme/site#7", "XYZ-3"],
    ],
    ["an agent by slug", { kind: "all", search: "BUILD" }, ["Builder Bot"]],
    ["a repository by full name", { kind: "all", search: "api" }, ["acme/api#…"]],
    ["nothing matches", { kind: "all", search: "zzz" }, []],
  ] as const)("%s", (_, trigger, labels) => {
    const items = popoverItems({ ...trigger, start: 0 }, sources);
    expect(items.map((i) => i.label)).toEqual(labels);
  });

  it("offers nothing for people and issues before the mentionables arrive", () => {
    const empty = { files: [], repoFiles: [] };
    expect(popoverItems({ kind: "all", search: "", start: 0 }, empty)).toEqual([]);
    expect(popoverItems({ kind: "issue", search: "", start: 0 }, empty)).toEqual([]);
  });

  it("offers files by path and repository files by entry, at most 8", () => {
    const files = Array.from({ length: 12 }, (_, i) => `src/dir/file${i}.ts`);
    const local = popoverItems(
      { kind: "file", search: "DIR/file1", start: 0 },
      { ...sources, files },
    );
    expect(local.map((i) => i.label)).toEqual(["file1.ts", "file10.ts", "file11.ts"]);
    expect(local[0]).toEqual({
      icon: "◻",
      label: "file1.ts",
      detail: "src/dir/file1.ts",
      insert: "@file:src/dir/file1.ts",
    });
    expect(
      popoverItems({ kind: "file", search: "", start: 0 }, { ...sources, files }),
    ).toHaveLength(8);
    const gh = popoverItems(
      { kind: "gh", search: "site:", start: 0 },
      { ...sources, repoFiles: ["acme/site:docs/a.md", "acme/api:b.md"] },
    );
    expect(gh).toEqual([
      {
        icon: "◻",
        label: "a.md",
        detail: "acme/site:docs/a.md",
        insert: "@gh:acme/site:docs/a.md",
      },
    ]);
  });
});

describe("inserting an item", () => {
  it("replaces the trigger up to the caret and adds a space", () => {
    expect(insertReference("hi @ad rest", 3, 6, "@user:ada")).toEqual({
      text: "hi @user:ada  rest",
      caret: 13,
      spaced: true,
    });
  });

  it("adds no space after a repository prefix ending in #", () => {
    const edit = insertReference("see @acm", 4, 8, "owner/name#");
    expect(edit).toEqual({ text: "see owner/name#", caret: 15, spaced: false });
    // The trigger looks again at the new caret: "#" after a word is not a trigger.
    expect(evaluateTrigger(edit.text, edit.caret)).toBeUndefined();
  });
});
