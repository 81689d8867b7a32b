// Mirroring between a project and its linked repositories: importing the provider's issues and
// pull requests as project issues, pushing a project issue to a repository, and the development
// summary (open issues, open pull requests and recent commits per linked repository).
import {
  type GitHubMirror,
  type IssueActivity,
  type Project,
  projectStatuses,
} from "../../../../apps/web/src/core/records";
import { type Ctx, optText, param, type Routes } from "../context";
import { badRequest, HttpError, notFound } from "../http";
import { type GitHubState, newId, type StoredIssue } from "../state";
import type { Store } from "../store";
import {
  type ProviderIssue,
  type ProviderPull,
  providerRepo,
  providerUrl,
  pushProviderIssue,
  serverOrigin,
  withProviderUrls,
} from "./github-provider";
import { shown } from "./work";

/** The most of each kind one import takes; the rest waits for a later sync. */
export const IMPORT_CAP = 500;
/** How long a project's development summary is served from memory. */
export const DEVELOPMENT_TTL_MS = 60_000;
/** Rows per list in the development summary, like one page of the provider's answers. */
const DEVELOPMENT_ROWS = { issues: 30, prs: 30, commits: 10 };

const NOT_READABLE = "The GitHub App cannot read this repository";

type Link = GitHubState["links"][number];

function fullName(link: Link): string {
  return `${link.owner}/${link.name}`;
}

function linksOf(store: Store, projectId: string): Link[] {
  return store.state.github.links.filter((l) => l.project_id === projectId);
}

/** The link an optional `repo_id` names, or every link of the project without one. */
function chosenLinks(store: Store, project: Project, repoId: string | undefined): Link[] {
  const links = linksOf(store, project.id);
  if (repoId === undefined) return links;
  const link = links.find((l) => l.id === repoId);
  if (!link) throw new HttpError(404, "That repository is not linked to this project");
  return [link];
}

/** The status a mirrored record takes in the project: its first open or first closed one. */
function statusFor(project: Project, open: boolean): string {
  const statuses = projectStatuses(project);
  const preferred = open ? "todo" : "done";
  if (statuses.some((s) => s.id === preferred)) return preferred;
  return (statuses.find((s) => Boolean(s.closed) !== open) ?? statuses[0])?.id ?? preferred;
}

function mirrorOf(
  origin: string,
  kind: "issue" | "pr",
  repo: string,
  record: ProviderIssue | ProviderPull,
): GitHubMirror {
  const merged = kind === "pr" && (record as ProviderPull).merged;
  return {
    kind,
    repo,
    number: record.number,
    state: merged ? "merged" : record.state,
    url: providerUrl(origin, record.url),
  };
}

function activity(ctx: Ctx, kind: string): IssueActivity {
  return { kind, payload: {}, actor: { name: ctx.user.name }, created_at: ctx.store.now() };
}

/** Newest changes first, as the provider lists them, capped. */
function newest<T extends { updated_at: string }>(
  records: T[],
): { taken: T[]; truncated: boolean } {
  const sorted = [...records].sort((a, b) => (a.updated_at < b.updated_at ? 1 : -1));
  return { taken: sorted.slice(0, IMPORT_CAP), truncated: sorted.length > IMPORT_CAP };
}

interface Counts {
  created: number;
  updated: number;
}

/**
 * Creates or refreshes the project issue mirroring one provider record. A refresh keeps the
 * issue's own status unless the record opened or closed since the last sync.
 */
function mirrorRecord(
  ctx: Ctx,
  project: Project,
  kind: "issue" | "pr",
  repo: string,
  record: ProviderIssue | ProviderPull,
  counts: Counts,
) {
  const { store } = ctx;
  const mirror = mirrorOf(serverOrigin(ctx.req), kind, repo, record);
  const title = record.title.slice(0, 200) || "Untitled";
  const existing = store.state.issues.find(
    (i) =>
      i.project_id === project.id &&
      i.github?.kind === kind &&
      i.github.repo === repo &&
      i.github.number === record.number,
  );
  if (existing?.github) {
    counts.updated++;
    const wasOpen = existing.github.state === "open";
    const isOpen = mirror.state === "open";
    const changed =
      existing.title !== title ||
      existing.description !== record.body ||
      existing.github.state !== mirror.state ||
      existing.github.url !== mirror.url;
    if (!changed) return;
    existing.title = title;
    existing.description = record.body;
    if (wasOpen !== isOpen) {
      const status = statusFor(project, isOpen);
      existing.activity.push({
        ...activity(ctx, "status_changed"),
        payload: { from: existing.status, to: status },
      });
      existing.status = status;
    }
    existing.github = mirror;
    existing.updated_at = store.now();
    store.emit(project, "issue.updated", { issue: shown(existing) });
    return;
  }
  counts.created++;
  const number = (store.state.counters[project.id] ?? 0) + 1;
  store.state.counters[project.id] = number;
  const now = store.now();
  const issue: StoredIssue = {
    id: newId(),
    project_id: project.id,
    number,
    key: `${project.key}-${number}`,
    title,
    description: record.body,
    status: statusFor(project, mirror.state === "open"),
    priority: "none",
    assignee: null,
    labels: [],
    github: mirror,
    created_at: now,
    updated_at: now,
    activity: [activity(ctx, "imported")],
  };
  store.state.issues.push(issue);
  store.emit(project, "issue.created", { issue: shown(issue) });
}

function importRepo(ctx: Ctx, project: Project, link: Link) {
  const repo = providerRepo(ctx.store, fullName(link));
  if (!repo) return { repo: fullName(link), error: NOT_READABLE };
  const issues = newest(repo.issues);
  const pulls = newest(repo.pulls);
  const counts = { issues: { created: 0, updated: 0 }, prs: { created: 0, updated: 0 } };
  for (const issue of issues.taken)
    mirrorRecord(ctx, project, "issue", repo.full_name, issue, counts.issues);
  for (const pull of pulls.taken)
    mirrorRecord(ctx, project, "pr", repo.full_name, pull, counts.prs);
  return { repo: repo.full_name, ...counts, truncated: issues.truncated || pulls.truncated };
}

async function importGitHub(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  const links = chosenLinks(ctx.store, project, optText(await ctx.json(), "repo_id"));
  const results = links.map((link) => importRepo(ctx, project, link));
  ctx.store.changed();
  return { results };
}

async function pushIssueToGitHub(ctx: Ctx) {
  const { store } = ctx;
  const issue = store.state.issues.find((i) => i.id === param(ctx, "issueId"));
  if (!issue) throw notFound();
  const project = store.project(issue.project_id, ctx.user);
  const repoId = optText(await ctx.json(), "repo_id");
  if (issue.github) throw new HttpError(409, "This issue is already on GitHub");
  const links = chosenLinks(store, project, repoId);
  if (links.length === 0) throw badRequest("Link a GitHub repository first");
  if (links.length > 1) throw badRequest("Choose the repository to push to");
  const link = links[0] as Link;
  const pushed = pushProviderIssue(store, fullName(link), {
    title: issue.title,
    body: issue.description,
    author: ctx.user.name,
  });
  if (!pushed) throw new HttpError(502, NOT_READABLE);
  issue.github = mirrorOf(serverOrigin(ctx.req), "issue", fullName(link), pushed);
  issue.updated_at = store.now();
  issue.activity.push(activity(ctx, "pushed"));
  store.changed();
  store.emit(project, "issue.updated", { issue: shown(issue) });
  return shown(issue);
}

interface Summary {
  at: number;
  /** The linked repositories the summary was made for; another set makes a new summary. */
  links: string;
  answer: { fetched_at: string; repos: ReturnType<typeof developmentEntry>[] };
}

/** A summary as one browser sees it: the provider's addresses on this server's origin. */
function summaryFor(origin: string, answer: Summary["answer"]) {
  return {
    ...answer,
    repos: answer.repos.map((entry) => ({
      ...entry,
      issues: withProviderUrls(origin, entry.issues),
      prs: withProviderUrls(origin, entry.prs),
      commits: withProviderUrls(origin, entry.commits),
    })),
  };
}

function developmentEntry(store: Store, link: Link) {
  const repo = providerRepo(store, fullName(link));
  if (!repo) return { repo: fullName(link), error: NOT_READABLE, issues: [], prs: [], commits: [] };
  const byUpdate = <T extends { updated_at: string }>(list: T[]) =>
    [...list].sort((a, b) => (a.updated_at < b.updated_at ? 1 : -1));
  const branch = repo.branches.find((b) => b.name === repo.default_branch) ?? repo.branches[0];
  return {
    repo: repo.full_name,
    issues: byUpdate(repo.issues.filter((i) => i.state === "open"))
      .slice(0, DEVELOPMENT_ROWS.issues)
      .map(({ title, number, url, updated_at }) => ({ title, number, url, updated_at })),
    prs: byUpdate(repo.pulls.filter((p) => p.state === "open"))
      .slice(0, DEVELOPMENT_ROWS.prs)
      .map(({ title, number, draft, head, base, url, updated_at }) => ({
        title,
        number,
        draft,
        head,
        base,
        url,
        updated_at,
      })),
    commits: (branch?.commits ?? []).slice(0, DEVELOPMENT_ROWS.commits),
  };
}

export function githubMirrorRoutes(): Routes {
  // Made once per server, so each server has its own cache, by project id.
  const summaries = new Map<string, Summary>();
  return {
    importGitHub: { run: importGitHub },
    pushIssueToGitHub: { run: pushIssueToGitHub },
    projectDevelopment: {
      run: (ctx) => {
        const { store } = ctx;
        const project = store.project(param(ctx, "projectId"), ctx.user);
        const links = linksOf(store, project.id);
        const key = links.map((l) => l.id).join(",");
        const cached = summaries.get(project.id);
        if (cached && cached.links === key && store.nowMs() - cached.at < DEVELOPMENT_TTL_MS) {
          return summaryFor(serverOrigin(ctx.req), cached.answer);
        }
        const answer = {
          fetched_at: store.now(),
          repos: links.map((link) => developmentEntry(store, link)),
        };
        summaries.set(project.id, { at: store.nowMs(), links: key, answer });
        return summaryFor(serverOrigin(ctx.req), answer);
      },
    },
  };
}
