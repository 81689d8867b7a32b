// What the activity views and the composer read from a project's linked repositories: one pull
// request in detail, branches, a branch's commits, the file tree and one file. Only repositories
// linked to a project the caller can read are answered, from the fake provider's data.
import { type Ctx, param, type Routes } from "../context";
import { badRequest, HttpError } from "../http";
import {
  type ProviderRepo,
  providerRepo,
  providerUrl,
  serverOrigin,
  withProviderUrls,
} from "./github-provider";

const NOT_LINKED = "That repository is not linked to this project";
const NOT_READABLE = "The GitHub App cannot read this repository";

/** The linked repository the query's `repo` names, as the provider holds it. */
function linkedRepo(ctx: Ctx): ProviderRepo {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  const name = ctx.query.get("repo") ?? "";
  if (name === "") throw badRequest("repo is required");
  const linked = ctx.store.state.github.links.some(
    (l) => l.project_id === project.id && `${l.owner}/${l.name}` === name,
  );
  if (!linked) throw new HttpError(404, NOT_LINKED);
  const repo = providerRepo(ctx.store, name);
  if (!repo) throw new HttpError(404, NOT_READABLE);
  return repo;
}

function pullDetail(ctx: Ctx) {
  const repo = linkedRepo(ctx);
  const raw = ctx.query.get("number") ?? "";
  if (!/^[1-9][0-9]*$/.test(raw)) throw badRequest("number must be a pull request number");
  const pull = repo.pulls.find((p) => p.number === Number(raw));
  if (!pull) throw new HttpError(404, `No pull request #${raw} in ${repo.full_name}`);
  const { checks, commits, files, ...head } = pull;
  const origin = serverOrigin(ctx.req);
  return {
    pull: {
      ...head,
      url: providerUrl(origin, head.url),
      repo: { full_name: repo.full_name },
      changed_files: files.length,
      commit_count: commits.length,
    },
    checks: withProviderUrls(origin, checks),
    commits: withProviderUrls(origin, commits),
    files,
  };
}

function repoCommits(ctx: Ctx) {
  const repo = linkedRepo(ctx);
  const name = ctx.query.get("branch") || repo.default_branch;
  const branch = repo.branches.find((b) => b.name === name);
  if (!branch) throw new HttpError(404, `No branch ${name} in ${repo.full_name}`);
  return { commits: withProviderUrls(serverOrigin(ctx.req), branch.commits), branch: branch.name };
}

/** Every file and every folder above one, folders before the files they hold, by path. */
export function fileTree(paths: readonly string[]): { path: string; dir: boolean }[] {
  const dirs = new Set<string>();
  for (const path of paths) {
    const parts = path.split("/");
    for (let i = 1; i < parts.length; i++) dirs.add(parts.slice(0, i).join("/"));
  }
  return [
    ...[...dirs].map((path) => ({ path, dir: true })),
    ...paths.map((path) => ({ path, dir: false })),
  ].sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
}

/**
 * A path as the repository's tree names it, or an error: relative, "/"-separated, no empty,
 * "." or ".." segments, so that nothing can name a file outside the repository.
 */
export function treePath(raw: string): string {
  const segments = raw.split("/");
  const unsafe =
    raw === "" ||
    raw.includes("\\") ||
    raw.includes("\0") ||
    segments.some((s) => s === "" || s === "." || s === "..");
  if (unsafe) throw badRequest("path must name a file inside the repository");
  return raw;
}

function repoFileRead(ctx: Ctx) {
  const repo = linkedRepo(ctx);
  const path = treePath(ctx.query.get("path") ?? "");
  // Only the repository's own entries: never a member every object inherits.
  if (!Object.hasOwn(repo.files, path)) {
    throw new HttpError(404, `No file ${path} in ${repo.full_name}`);
  }
  return { repo: repo.full_name, branch: repo.default_branch, path, content: repo.files[path] };
}

export function githubActivityRoutes(): Routes {
  return {
    pullDetail: { run: pullDetail },
    repoBranches: {
      run: (ctx) => {
        const repo = linkedRepo(ctx);
        return {
          branches: repo.branches.map((b) => ({ name: b.name })),
          default_branch: repo.default_branch,
        };
      },
    },
    repoCommits: { run: repoCommits },
    repoFileTree: {
      run: (ctx) => {
        const repo = linkedRepo(ctx);
        return {
          entries: fileTree(Object.keys(repo.files)),
          truncated: false,
          repo: repo.full_name,
          branch: repo.default_branch,
        };
      },
    },
    repoFileRead: { run: repoFileRead },
  };
}
