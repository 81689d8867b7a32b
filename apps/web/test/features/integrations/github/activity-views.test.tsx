import { cleanup, fireEvent, render, screen, within } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../../src/core/api/error";
import type { Issue, RepoLink } from "../../../../src/core/records";
import { CommitsView } from "../../../../src/features/integrations/github/activity/CommitsView";
import { PullsView } from "../../../../src/features/integrations/github/activity/PullsView";
import { repoLinksChanged } from "../../../../src/features/integrations/github/link-changes";
import { deliver, forgetSubscribers } from "../../../support/fake-events";

const mocks = vi.hoisted(() => ({
  api: {
    listIssues: vi.fn(),
    listProjectRepos: vi.fn(),
    pullDetail: vi.fn(),
    repoBranches: vi.fn(),
    repoCommits: vi.fn(),
  },
}));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));
vi.mock("../../../../src/core/events", () => import("../../../support/fake-events"));

const P = "p1";
const repo = (full_name: string, default_branch = "main") =>
  ({ id: `link-${full_name}`, full_name, default_branch, url: "" }) as RepoLink;

const pr = (title: string, state: "open" | "closed" | "merged", number: number) =>
  ({
    id: title,
    title,
    github: { kind: "pr", repo: "acme/web", number, state, url: "" },
  }) as Issue;

beforeEach(() => {
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.api.listProjectRepos.mockResolvedValue({ repos: [repo("acme/web")] });
  mocks.api.listIssues.mockResolvedValue({ issues: [] });
});
afterEach(() => {
  cleanup();
  forgetSubscribers();
});

describe("the pull requests list", () => {
  it.each([
    [
      "the issues fail",
      () => mocks.api.listIssues.mockRejectedValue(new Error("x")),
      "Couldn't load pull requests.",
    ],
    [
      "nothing is linked",
      () => mocks.api.listProjectRepos.mockResolvedValue({ repos: [] }),
      "No repositories linked — link one under GitHub.",
    ],
    [
      "nothing is mirrored",
      () => mocks.api.listIssues.mockResolvedValue({ issues: [{ id: "i", title: "Local" }] }),
      "No pull requests mirrored yet — run the GitHub import under Development.",
    ],
  ])("says so when %s", async (_, arrange, text) => {
    arrange();
    render(() => <PullsView projectId={P} />);
    await screen.findByText(text);
  });

  it("sums up and splits open from closed and merged, and follows issue events", async () => {
    mocks.api.listIssues.mockResolvedValue({
      issues: [pr("Fix login", "open", 4), pr("Old idea", "closed", 2), pr("Ship it", "merged", 3)],
    });
    render(() => <PullsView projectId={P} />);
    await screen.findByText("1 open · 2 closed");
    const open = screen.getByRole("region", { name: "Open" });
    const closed = screen.getByRole("region", { name: "Closed & merged" });
    expect(within(open).getByRole("button").textContent).toContain("Fix login");
    expect(within(open).getByRole("button").textContent).toContain("acme/web#4");
    expect(
      within(closed)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual([expect.stringContaining("Closed"), expect.stringContaining("Merged")]);

    // An import elsewhere: the list follows at once, and an empty group goes.
    mocks.api.listIssues.mockResolvedValue({ issues: [pr("Old idea", "closed", 2)] });
    deliver({ type: "issue.created", project_id: P, data: {} });
    await screen.findByText("0 open · 1 closed");
    expect(screen.queryByRole("region", { name: "Open" })).toBeNull();
    // Another project's events are not this list's business.
    mocks.api.listIssues.mockClear();
    deliver({ type: "issue.created", project_id: "other", data: {} });
    expect(mocks.api.listIssues).not.toHaveBeenCalled();
  });
});

const detail = {
  pull: {
    title: "Ship it",
    merged: true,
    draft: false,
    state: "closed",
    repo: { full_name: "acme/web" },
    number: 3,
    author: "ada",
    head: "feature",
    base: "main",
    created_at: new Date().toISOString(),
    additions: 12,
    deletions: 3,
    changed_files: 1,
    commit_count: 1,
    mergeable: "conflicting",
    labels: ["bug", { name: "ui" }],
    body: "Fixes **the** thing",
    url: "https://github.example/acme/web/pull/3",
  },
  checks: [
    { name: "build", status: "completed", conclusion: "success", url: "https://ci.example/1" },
    { name: "lint", status: "in_progress", conclusion: null, url: "" },
  ],
  commits: [
    { sha: "abcdef0123", message: "Do it", author: "ada", date: "", url: "https://x.example/c" },
  ],
  files: [{ status: "added", filename: "src/a.ts", additions: 12, deletions: 3 }],
};

describe("one pull request", () => {
  async function openDetail() {
    mocks.api.listIssues.mockResolvedValue({ issues: [pr("Ship it", "merged", 3)] });
    render(() => <PullsView projectId={P} />);
    fireEvent.click(await screen.findByRole("button", { name: /Ship it/ }));
  }

  it("shows the head, counts, checks, commits and files, and goes back", async () => {
    mocks.api.pullDetail.mockResolvedValue(detail);
    await openDetail();
    await screen.findByText("1 file · 1 commit");
    expect(mocks.api.pullDetail).toHaveBeenCalledWith(P, "acme/web", 3);
    expect(screen.getByText("merged").className).toContain("tone-merged");
    expect(screen.getByText("conflicts").className).toContain("tone-danger");
    expect(screen.getByText("bug")).toBeTruthy();
    expect(screen.getByText("ui")).toBeTruthy();
    expect(screen.getByText("the").tagName).toBe("STRONG");
    expect(screen.getByRole("link", { name: /Open on GitHub/ }).getAttribute("href")).toBe(
      detail.pull.url,
    );
    const checks = screen.getByRole("region", { name: "Checks" });
    expect(within(checks).getByRole("link", { name: "build details" })).toBeTruthy();
    expect(within(checks).queryByRole("link", { name: "lint details" })).toBeNull();
    expect(within(checks).getByText("in_progress")).toBeTruthy();
    expect(within(checks).getByText("◐").className).toContain("tone-warn");
    expect(screen.getByRole("link", { name: "abcdef0" })).toBeTruthy();
    expect(screen.getByText("src/a.ts")).toBeTruthy();

    // The keyboard stays where the person is: on the way back, then on the row it came from.
    const back = screen.getByRole("button", { name: "Back to pull requests" });
    await vi.waitFor(() => expect(document.activeElement).toBe(back));
    fireEvent.click(back);
    await screen.findByText("0 open · 1 closed");
    const row = screen.getByRole("button", { name: /Ship it/ });
    await vi.waitFor(() => expect(document.activeElement).toBe(row));
  });

  it.each([
    [new ApiClientError(404, "pull request not found"), "pull request not found"],
    [new Error(""), "Could not load the pull request"],
  ])("shows why it could not load", async (failure, text) => {
    mocks.api.pullDetail.mockRejectedValue(failure);
    await openDetail();
    await screen.findByText(text);
    expect(screen.getByText("acme/web#3")).toBeTruthy();
    expect(screen.queryByRole("link", { name: /Open on GitHub/ })).toBeNull();
  });
});

describe("the commits view", () => {
  const commit = (sha: string, message: string) => ({
    sha,
    message,
    author: "ada",
    date: "",
    url: "",
  });

  it("says when nothing is linked, also when the list fails", async () => {
    mocks.api.listProjectRepos.mockRejectedValue(new Error("x"));
    render(() => <CommitsView projectId={P} />);
    await screen.findByText("No repositories linked — link one under GitHub.");
    expect(mocks.api.repoCommits).not.toHaveBeenCalled();
  });

  it("starts on the default branch without a repository choice, and asks again per branch", async () => {
    mocks.api.repoBranches.mockResolvedValue({
      branches: [{ name: "main" }, { name: "dev" }],
      default_branch: "main",
    });
    mocks.api.repoCommits.mockImplementation(async (_p: string, _r: string, branch?: string) => ({
      commits: branch === "dev" ? [commit("d1d1d1d1", "On dev")] : [commit("m1m1m1m1", "On main")],
    }));
    render(() => <CommitsView projectId={P} />);
    await screen.findByText("On main");
    expect(mocks.api.repoCommits).toHaveBeenLastCalledWith(P, "acme/web", "main");
    expect(screen.queryByLabelText("Repository")).toBeNull();

    fireEvent.change(screen.getByLabelText("Branch"), { target: { value: "dev" } });
    await screen.findByText("On dev");
    expect(mocks.api.repoCommits).toHaveBeenLastCalledWith(P, "acme/web", "dev");
  });

  it("resets the branch when another repository is picked", async () => {
    mocks.api.listProjectRepos.mockResolvedValue({
      repos: [repo("acme/web"), repo("acme/api", "trunk")],
    });
    mocks.api.repoBranches.mockImplementation(async (_p: string, r: string) =>
      r === "acme/api"
        ? { branches: [{ name: "trunk" }, { name: "dev" }], default_branch: "trunk" }
        : { branches: [{ name: "main" }, { name: "dev" }], default_branch: "main" },
    );
    mocks.api.repoCommits.mockImplementation(async (_p: string, r: string, b?: string) => ({
      commits: [commit("0000000a", `${r} ${b}`)],
    }));
    render(() => <CommitsView projectId={P} />);
    await screen.findByText("acme/web main");
    fireEvent.change(screen.getByLabelText("Branch"), { target: { value: "dev" } });
    await screen.findByText("acme/web dev");
    fireEvent.change(screen.getByLabelText("Repository"), { target: { value: "acme/api" } });
    await screen.findByText("acme/api trunk");
    expect((screen.getByLabelText("Branch") as HTMLSelectElement).value).toBe("trunk");
    expect(mocks.api.repoCommits).not.toHaveBeenCalledWith(P, "acme/api", "dev");
  });

  it("starts on the remaining repository's default branch when the picked one is unlinked", async () => {
    mocks.api.listProjectRepos.mockResolvedValue({
      repos: [repo("acme/web"), repo("acme/api", "trunk")],
    });
    mocks.api.repoBranches.mockImplementation(async (_p: string, r: string) =>
      r === "acme/api"
        ? { branches: [{ name: "trunk" }, { name: "release" }], default_branch: "trunk" }
        : { branches: [{ name: "main" }, { name: "dev" }], default_branch: "main" },
    );
    mocks.api.repoCommits.mockImplementation(async (_p: string, r: string, b?: string) => ({
      commits: [commit("0000000a", `${r} ${b}`)],
    }));
    render(() => <CommitsView projectId={P} />);
    await screen.findByText("acme/web main");
    fireEvent.change(screen.getByLabelText("Repository"), { target: { value: "acme/api" } });
    await screen.findByText("acme/api trunk");
    fireEvent.change(screen.getByLabelText("Branch"), { target: { value: "release" } });
    await screen.findByText("acme/api release");
    mocks.api.listProjectRepos.mockResolvedValue({ repos: [repo("acme/web")] });
    repoLinksChanged();
    await screen.findByText("acme/web main");
    expect(mocks.api.repoCommits).not.toHaveBeenCalledWith(P, "acme/web", "release");
  });

  it.each([
    [
      "fail",
      () => mocks.api.repoCommits.mockRejectedValue(new Error("x")),
      "Couldn't load commits for this branch.",
    ],
    [
      "are none",
      () => mocks.api.repoCommits.mockResolvedValue({ commits: [] }),
      "No commits on this branch.",
    ],
  ])("says so when the commits %s", async (_, arrange, text) => {
    // Without branches the link's default branch stands in.
    mocks.api.repoBranches.mockRejectedValue(new Error("x"));
    arrange();
    render(() => <CommitsView projectId={P} />);
    await screen.findByText(text);
    expect(mocks.api.repoCommits).toHaveBeenCalledWith(P, "acme/web", "main");
    expect(screen.queryByLabelText("Branch")).toBeNull();
  });
});

describe("after a link change in this window", () => {
  it.each([
    ["commits", () => <CommitsView projectId={P} />, "Nothing yet"],
    [
      "pull requests",
      () => <PullsView projectId={P} />,
      "No pull requests mirrored yet — run the GitHub import under Development.",
    ],
  ])("the %s view follows a repository linked in this window", async (_, view, after) => {
    mocks.api.listProjectRepos.mockResolvedValue({ repos: [] });
    mocks.api.repoBranches.mockResolvedValue({ branches: [], default_branch: "main" });
    mocks.api.repoCommits.mockResolvedValue({
      commits: [{ sha: "00000000", message: "Nothing yet", author: "ada", date: "", url: "" }],
    });
    render(view);
    await screen.findByText("No repositories linked — link one under GitHub.");
    mocks.api.listProjectRepos.mockResolvedValue({ repos: [repo("acme/web")] });
    repoLinksChanged();
    await screen.findByText(after);
  });
});
