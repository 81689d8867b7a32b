// The fake provider's repositories: issues, pull requests with checks, commits and files,
// branches and a small file tree. Everything is derived from the repository's full name, so
// every run and every test sees the same data; only issues pushed to a repository during this
// server's life are kept in the state.
import type { IncomingMessage } from "node:http";
import type { Store } from "../store";

/** Where the fake provider's pages live on this server. */
export const FAKE_PROVIDER = "/fake-github/";

/** This server's address as the browser sees it (the request's Host). */
export function serverOrigin(req: IncomingMessage): string {
  return `http://${req.headers.host ?? "127.0.0.1"}`;
}

/**
 * A provider page's address as a real provider gives it: absolute, so that a link to it leaves
 * the app for the browser. The provider's data keeps paths on this server (and records stored
 * before addresses were absolute hold them too); they get the origin the browser reached us at.
 */
export function providerUrl(origin: string, url: string): string {
  return url.startsWith(FAKE_PROVIDER) ? `${origin}${url}` : url;
}

/** Records with their `url` made absolute. */
export function withProviderUrls<T extends { url: string }>(
  origin: string,
  records: readonly T[],
): T[] {
  return records.map((r) => ({ ...r, url: providerUrl(origin, r.url) }));
}

export interface ProviderIssue {
  number: number;
  title: string;
  body: string;
  state: "open" | "closed";
  author: string;
  created_at: string;
  updated_at: string;
  url: string;
}

export interface ProviderCommit {
  sha: string;
  message: string;
  author: string;
  date: string;
  url: string;
}

export interface ProviderCheck {
  name: string;
  status: "queued" | "in_progress" | "completed";
  conclusion: string | null;
  url: string;
}

export interface ProviderFile {
  status: "added" | "removed" | "modified" | "renamed";
  filename: string;
  additions: number;
  deletions: number;
}

export interface ProviderPull {
  number: number;
  title: string;
  body: string;
  state: "open" | "closed";
  merged: boolean;
  draft: boolean;
  head: string;
  base: string;
  author: string;
  created_at: string;
  updated_at: string;
  additions: number;
  deletions: number;
  mergeable: "clean" | "conflicting" | "unknown";
  labels: string[];
  url: string;
  checks: ProviderCheck[];
  commits: ProviderCommit[];
  files: ProviderFile[];
}

export interface ProviderRepo {
  full_name: string;
  default_branch: string;
  issues: ProviderIssue[];
  pulls: ProviderPull[];
  branches: { name: string; commits: ProviderCommit[] }[];
  /** Path → content; directories are implied by the paths. */
  files: Record<string, string>;
}

/** The repositories every installation of the fake provider sees, under its own account. */
export const PROVIDER_REPOS = [
  {
    name: "website",
    private: false,
    description: "The public site",
    default_branch: "main",
    issues: 9,
    pulls: 7,
  },
  {
    name: "api",
    private: true,
    description: "The service behind it",
    default_branch: "trunk",
    issues: 6,
    pulls: 5,
  },
  // Large enough to hit an import's cap on both kinds.
  {
    name: "archive",
    private: false,
    description: "Years of history",
    default_branch: "main",
    issues: 520,
    pulls: 505,
  },
] as const;

type RepoSpec = (typeof PROVIDER_REPOS)[number];

/** Issues pushed to the provider, by repository full name. */
export type PushedIssues = Record<string, ProviderIssue[]>;

// ---- deterministic seed ---------------------------------------------------------------------

function hash(text: string): number {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return h >>> 0;
}

/** A small seeded generator (mulberry32). */
function random(seed: number): () => number {
  let a = seed;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function sha(...parts: (string | number)[]): string {
  let out = "";
  for (let i = 0; out.length < 40; i++)
    out += hash(`${parts.join(":")}#${i}`)
      .toString(16)
      .padStart(8, "0");
  return out.slice(0, 40);
}

// Every date lies before this moment, so relative times read naturally.
const EPOCH = Date.parse("2026-12-01T09:00:00.000Z");
const HOUR = 3600 * 1000;

function before(hours: number): string {
  return new Date(EPOCH - Math.round(hours * HOUR)).toISOString();
}

const AUTHORS = ["octo-ana", "devon-k", "mira-s", "li-wei", "sam-ortiz", "noor-h"];
const LABELS = ["bug", "enhancement", "docs", "ui", "backend", "good first issue"];
const ISSUE_TITLES = [
  "Search results flicker on slow connections",
  "Add a dark theme to the settings page",
  "Broken link in the footer",
  "Timestamps ignore the user's time zone",
  "Document the release checklist",
  "Upload fails for files above 10 MB",
  "Keyboard focus is lost after closing a dialog",
  "Cache headers missing on static assets",
  "Improve the empty state of the dashboard",
  "Rate limiter counts failed requests twice",
];
const PULL_TITLES = [
  "Fix flicker in search results",
  "Add dark theme tokens",
  "Retry uploads on network errors",
  "Respect the time zone in timestamps",
  "Refactor the request logger",
  "Bump the build tooling",
  "Split the settings page into sections",
];
const COMMIT_MESSAGES = [
  "Fix typo in README",
  "Add tests for the date helpers",
  "Tidy up the request logger",
  "Handle empty responses",
  "Update dependencies",
  "Speed up the search index",
  "Remove unused styles",
  "Guard against missing headers",
];

/**
 * The shapes every repository's pull requests cycle through, so each repository has every state,
 * a draft, both merge states, every check mark, and the plural cases of files and commits.
 */
const PULL_SHAPES: {
  state: "open" | "closed";
  merged: boolean;
  draft: boolean;
  mergeable: ProviderPull["mergeable"];
  files: number;
  commits: number;
  checks: [ProviderCheck["status"], string | null][];
}[] = [
  {
    state: "open",
    merged: false,
    draft: false,
    mergeable: "clean",
    files: 1,
    commits: 1,
    checks: [["completed", "success"]],
  },
  {
    state: "open",
    merged: false,
    draft: false,
    mergeable: "conflicting",
    files: 2,
    commits: 5,
    checks: [
      ["completed", "success"],
      ["completed", "failure"],
      ["completed", "skipped"],
      ["completed", "neutral"],
      ["in_progress", null],
      ["queued", null],
    ],
  },
  {
    state: "open",
    merged: false,
    draft: true,
    mergeable: "unknown",
    files: 3,
    commits: 2,
    checks: [["queued", null]],
  },
  {
    state: "closed",
    merged: true,
    draft: false,
    mergeable: "clean",
    files: 4,
    commits: 3,
    checks: [
      ["completed", "success"],
      ["completed", "neutral"],
    ],
  },
  {
    state: "closed",
    merged: false,
    draft: false,
    mergeable: "unknown",
    files: 1,
    commits: 2,
    checks: [],
  },
];
const CHECK_NAMES = ["build", "test", "lint", "docs", "e2e", "deploy-preview"];
const FILE_NAMES = [
  "src/index.ts",
  "src/util/format.ts",
  "README.md",
  "docs/guide.md",
  "package.json",
];
const FILE_STATUSES: ProviderFile["status"][] = ["modified", "added", "removed", "renamed"];

function pick<T>(list: readonly T[], next: () => number): T {
  return list[Math.floor(next() * list.length)] as T;
}

function commits(
  fullName: string,
  branch: string,
  count: number,
  hoursAgo: number,
): ProviderCommit[] {
  const next = random(hash(`${fullName}@${branch}`));
  return Array.from({ length: count }, (_, i) => {
    const id = sha(fullName, branch, i);
    return {
      sha: id,
      message: `${pick(COMMIT_MESSAGES, next)}${branch === "main" || branch === "trunk" ? "" : ` (${branch})`}`,
      author: pick(AUTHORS, next),
      date: before(hoursAgo + i * 7 + next() * 5),
      url: `${FAKE_PROVIDER}${fullName}/commit/${id}`,
    };
  });
}

function seededIssues(fullName: string, count: number): ProviderIssue[] {
  const next = random(hash(`${fullName}/issues`));
  return Array.from({ length: count }, (_, i) => {
    const number = i + 1;
    const created = 24 * 40 - i * 1.5 + next() * 10;
    const title = ISSUE_TITLES[i % ISSUE_TITLES.length] as string;
    return {
      number,
      title: count > ISSUE_TITLES.length ? `${title} (${number})` : title,
      body: `Reported by the team.\n\nSteps to reproduce are in the thread for #${number}.`,
      // Every third issue is closed.
      state: i % 3 === 2 ? "closed" : "open",
      author: pick(AUTHORS, next),
      created_at: before(created),
      updated_at: before(created / 4 + next() * 3),
      url: `${FAKE_PROVIDER}${fullName}/issues/${number}`,
    };
  });
}

function seededPulls(fullName: string, spec: RepoSpec): ProviderPull[] {
  const next = random(hash(`${fullName}/pulls`));
  return Array.from({ length: spec.pulls }, (_, i) => {
    const number = spec.issues + i + 1;
    const shape = PULL_SHAPES[i % PULL_SHAPES.length] as (typeof PULL_SHAPES)[number];
    const head = `feature/${number}-${pick(["search", "theme", "uploads", "logger", "docs"], next)}`;
    const files = Array.from({ length: shape.files }, (_, f) => ({
      status: FILE_STATUSES[(i + f) % FILE_STATUSES.length] as ProviderFile["status"],
      filename: FILE_NAMES[(i + f) % FILE_NAMES.length] as string,
      additions: 1 + Math.floor(next() * 40),
      deletions: Math.floor(next() * 15),
    }));
    const created = 24 * 20 - i + next() * 6;
    const title = PULL_TITLES[i % PULL_TITLES.length] as string;
    return {
      number,
      title: spec.pulls > PULL_TITLES.length ? `${title} (${number})` : title,
      body: `This changes **${files[0]?.filename}**.\n\n- keeps the old behaviour behind a flag\n- adds tests`,
      state: shape.state,
      merged: shape.merged,
      draft: shape.draft,
      head,
      base: spec.default_branch,
      author: pick(AUTHORS, next),
      created_at: before(created),
      updated_at: before(created / 3),
      additions: files.reduce((sum, f) => sum + f.additions, 0),
      deletions: files.reduce((sum, f) => sum + f.deletions, 0),
      mergeable: shape.mergeable,
      labels:
        i % 2 === 0
          ? [pick(LABELS, next)]
          : [pick(LABELS, next), pick(LABELS, next)].filter((l, k, all) => all.indexOf(l) === k),
      url: `${FAKE_PROVIDER}${fullName}/pull/${number}`,
      checks: shape.checks.map(([status, conclusion], c) => ({
        name: CHECK_NAMES[c] as string,
        status,
        conclusion,
        // A queued check has no page yet.
        url: status === "queued" ? "" : `${FAKE_PROVIDER}${fullName}/runs/${number * 10 + c}`,
      })),
      commits: commits(fullName, head, shape.commits, created / 2),
      files,
    };
  });
}

function seededFiles(fullName: string, spec: RepoSpec): Record<string, string> {
  return {
    "README.md": `# ${spec.name}\n\n${spec.description}.\n\nSee docs/guide.md to get started.\n`,
    "package.json": `${JSON.stringify({ name: spec.name, version: "1.0.0", private: spec.private }, null, 2)}\n`,
    "src/index.ts": `import { format } from "./util/format";\n\nexport function main(): string {\n  return format("${fullName}");\n}\n`,
    "src/util/format.ts":
      'export function format(name: string): string {\n  return "[" + name + "]";\n}\n',
    "docs/guide.md": `# Guide\n\nClone ${fullName}, install and run the tests.\n`,
  };
}

const seeded = new Map<string, ProviderRepo>();

/** The seeded part of a repository, built once per full name. */
function seededRepo(fullName: string, spec: RepoSpec): ProviderRepo {
  let repo = seeded.get(fullName);
  if (!repo) {
    repo = {
      full_name: fullName,
      default_branch: spec.default_branch,
      issues: seededIssues(fullName, spec.issues),
      pulls: seededPulls(fullName, spec),
      branches: [
        { name: spec.default_branch, commits: commits(fullName, spec.default_branch, 12, 2) },
        { name: "develop", commits: commits(fullName, "develop", 6, 1) },
        { name: "release/1.0", commits: commits(fullName, "release/1.0", 3, 200) },
      ],
      files: seededFiles(fullName, spec),
    };
    seeded.set(fullName, repo);
  }
  return repo;
}

function specOf(store: Store, fullName: string): RepoSpec | undefined {
  const [owner, name, ...rest] = fullName.split("/");
  if (rest.length > 0 || !owner || !name || !store.state.github.app) return undefined;
  const installed = store.state.github.installations.some((i) => i.account_login === owner);
  return installed ? PROVIDER_REPOS.find((r) => r.name === name) : undefined;
}

/**
 * The provider's view of a repository an installation sees, or undefined. Includes issues
 * pushed to it during this server's life (kept in the store's state).
 */
export function providerRepo(store: Store, fullName: string): ProviderRepo | undefined {
  const spec = specOf(store, fullName);
  if (!spec) return undefined;
  const repo = seededRepo(fullName, spec);
  const pushed = store.state.github.pushed?.[fullName] ?? [];
  return pushed.length === 0 ? repo : { ...repo, issues: [...repo.issues, ...pushed] };
}

/** Opens an issue at the provider, numbered after everything the repository has. */
export function pushProviderIssue(
  store: Store,
  fullName: string,
  issue: { title: string; body: string; author: string },
): ProviderIssue | undefined {
  const repo = providerRepo(store, fullName);
  if (!repo) return undefined;
  const highest = Math.max(
    0,
    ...repo.issues.map((i) => i.number),
    ...repo.pulls.map((p) => p.number),
  );
  const now = store.now();
  const created: ProviderIssue = {
    number: highest + 1,
    title: issue.title,
    body: issue.body,
    state: "open",
    author: issue.author,
    created_at: now,
    updated_at: now,
    url: `${FAKE_PROVIDER}${fullName}/issues/${highest + 1}`,
  };
  const github = store.state.github;
  github.pushed = { ...github.pushed, [fullName]: [...(github.pushed?.[fullName] ?? []), created] };
  store.changed();
  return created;
}

/** The title of a provider page under FAKE_PROVIDER for a repository path, or undefined. */
export function providerPageTitle(store: Store, path: string): string | undefined {
  const [owner, name, kind, id] = path.split("/");
  if (!owner || !name) return undefined;
  const repo = providerRepo(store, `${owner}/${name}`);
  if (!repo) return undefined;
  const number = Number(id);
  if (kind === "issues") return repo.issues.find((i) => i.number === number)?.title;
  if (kind === "pull") return repo.pulls.find((p) => p.number === number)?.title;
  if (kind === "commit") {
    const all = [
      ...repo.branches.flatMap((b) => b.commits),
      ...repo.pulls.flatMap((p) => p.commits),
    ];
    return all.find((c) => c.sha === id)?.message;
  }
  if (kind === "runs") return `Check run ${id} of ${repo.full_name}`;
  return kind === undefined ? repo.full_name : undefined;
}
