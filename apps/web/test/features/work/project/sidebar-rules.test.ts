import { describe, expect, it } from "vitest";
import type { Issue, StatusDefinition, Todo } from "../../../../src/core/records";
import { iconDownloadHref } from "../../../../src/features/work/project/settings/IconSection";
import {
  briefCountText,
  openIssues,
  policyText,
  safeHref,
  sidebarTodoOrder,
} from "../../../../src/features/work/project/sidebar-rules";

const issue = (id: string, status: string, pr = false) =>
  ({
    id,
    status,
    ...(pr ? { github: { kind: "pr", repo: "a/b", number: 1, state: "open", url: "" } } : {}),
  }) as Issue;

const todo = (id: string, done: boolean, status?: Todo["status"]) => ({ id, done, status }) as Todo;

describe("the sidebar's choices", () => {
  it("keeps open issues by the project's own statuses, dropping pull requests", () => {
    const statuses: StatusDefinition[] = [
      { id: "new", label: "New", color: "#111111" },
      { id: "shipped", label: "Shipped", color: "#222222", closed: true },
    ];
    const issues = [
      issue("a", "new"),
      issue("b", "shipped"),
      issue("c", "new", true),
      issue("d", "done"), // unknown to this set: an open status
      issue("e", "new"),
    ];
    expect(openIssues(issues, statuses).map((i) => i.id)).toEqual(["a", "d", "e"]);
    expect(openIssues(issues).map((i) => i.id)).toEqual(["a", "b", "e"]);
  });

  it.each([
    [undefined, "On request — only when asked"],
    ["on_request", "On request — only when asked"],
    ["pre_merge", "pre_merge"],
    ["never", "never"],
  ])("words the policy %s as %j", (policy, text) => {
    expect(policyText(policy)).toBe(text);
  });

  it.each([
    [1, "1 brief"],
    [2, "2 briefs"],
    [0, "0 briefs"],
  ])("counts %i briefs as %j", (n, text) => {
    expect(briefCountText(n)).toBe(text);
  });

  it("puts todos in progress first, then open, then done, keeping the order within each", () => {
    const todos = [
      todo("done-1", true),
      todo("open-1", false),
      todo("working-1", false, "in_progress"),
      todo("open-2", false, "todo"),
      todo("done-2", true, "done"),
      todo("working-2", false, "in_progress"),
    ];
    expect(sidebarTodoOrder(todos).map((t) => t.id)).toEqual([
      "working-1",
      "working-2",
      "open-1",
      "open-2",
      "done-1",
      "done-2",
    ]);
  });

  it.each([
    ["https://github.com/acme/web", "https://github.com/acme/web"],
    ["/api/files/k1", "/api/files/k1"],
    ["blob:http://127.0.0.1/abc", "blob:http://127.0.0.1/abc"],
    ["javascript:alert(1)", undefined],
    ["JaVaScRiPt:alert(1)", undefined],
    ["data:text/html,<script>", undefined],
    ["//evil.example/x", undefined],
    ["", undefined],
  ])("links %j as %s", (url, href) => {
    expect(safeHref(url)).toBe(href);
  });

  it.each([
    ["blob:http://127.0.0.1/abc", "blob:http://127.0.0.1/abc"],
    ["/api/files/k1", "/api/files/k1?download=1"],
    ["/api/files/k1?v=2", "/api/files/k1?v=2&download=1"],
    ["javascript:alert(1)", undefined],
    [null, undefined],
  ])("offers the icon %j for download at %s", (url, href) => {
    expect(iconDownloadHref(url)).toBe(href);
  });
});
