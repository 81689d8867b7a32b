// The source-hosting integration against a small fake provider: the app registration (the
// manifest flow and a page to open in a browser), installations, the repositories an
// installation sees, and project links. The provider's pages live under FAKE_PROVIDER on this
// server, since the real service cannot be reached here.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { RepoLink } from "../../../../apps/web/src/core/records";
import { type Ctx, param, type Routes, text } from "../context";
import { badRequest, HttpError, notFound, readBody } from "../http";
import { newId } from "../state";
import type { Store } from "../store";
import { FILE_PATH } from "./files";
import {
  FAKE_PROVIDER,
  PROVIDER_REPOS,
  providerPageTitle,
  serverOrigin,
  withProviderUrls,
} from "./github-provider";

export { FAKE_PROVIDER };

const MANAGERS_ONLY = "Only workspace owners and admins can manage the GitHub connection.";
const IN_USE_ELSEWHERE =
  "The GitHub App is installed in a workspace you do not manage, so it cannot be removed from here.";

const origin = serverOrigin;

function installUrl(req: IncomingMessage, store: Store, workspaceId?: string): string {
  const app = store.state.github.app;
  if (!app) return "";
  const base = `${origin(req)}${FAKE_PROVIDER}apps/${app.slug}/installations/new`;
  return workspaceId ? `${base}?state=${encodeURIComponent(workspaceId)}` : base;
}

function repoLink(
  installation: { account_login: string; installation_id: number },
  repo: { name: string; private: boolean; description: string; default_branch: string },
  id = `${installation.installation_id}:${repo.name}`,
): RepoLink {
  return {
    id,
    owner: installation.account_login,
    name: repo.name,
    full_name: `${installation.account_login}/${repo.name}`,
    default_branch: repo.default_branch,
    url: `${FAKE_PROVIDER}${installation.account_login}/${repo.name}`,
    installation_id: installation.installation_id,
    owner_avatar: "",
    private: repo.private,
    description: repo.description,
  };
}

function availableRepos(store: Store, workspaceId: string): RepoLink[] {
  if (!store.state.github.app) return [];
  return store.state.github.installations
    .filter((i) => i.workspace_id === workspaceId)
    .flatMap((i) => PROVIDER_REPOS.map((r) => repoLink(i, r)));
}

function managedWorkspace(ctx: Ctx, id: string) {
  const workspace = ctx.store.workspace(id, ctx.user);
  ctx.store.requireManager(workspace.id, ctx.user, MANAGERS_ONLY);
  return workspace;
}

function register(store: Store, name: string) {
  const slug =
    name
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, "-")
      .replace(/^-+|-+$/g, "") || "tovra";
  store.state.github.app = { name, slug, app_id: 1000 + Math.floor(Math.random() * 9000) };
  store.changed();
}

async function linkRepo(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  const body = await ctx.json();
  const owner = text(body, "owner");
  const name = text(body, "name");
  const installation = Number(body.installation_id);
  const seen = availableRepos(ctx.store, project.workspace_id).find(
    (r) => r.owner === owner && r.name === name && r.installation_id === installation,
  );
  if (!seen) throw badRequest("That repository is not available to this workspace");
  const { links } = ctx.store.state.github;
  if (links.some((l) => l.project_id === project.id && l.owner === owner && l.name === name)) {
    throw new HttpError(409, "That repository is already linked");
  }
  links.push({
    id: newId(),
    project_id: project.id,
    installation_id: installation,
    owner,
    name,
    // The provider's word on its default branch, whatever the client passed on.
    default_branch: seen.default_branch,
  });
  ctx.store.changed();
}

function projectRepos(store: Store, projectId: string): RepoLink[] {
  return store.state.github.links
    .filter((l) => l.project_id === projectId)
    .map((l) => {
      const known = PROVIDER_REPOS.find((r) => r.name === l.name);
      const repo = known ?? { name: l.name, private: false, description: "", default_branch: "" };
      const installation = store.state.github.installations.find(
        (i) => i.installation_id === l.installation_id,
      ) ?? { account_login: l.owner, installation_id: l.installation_id };
      return {
        ...repoLink(installation, { ...repo, name: l.name }, l.id),
        default_branch: l.default_branch,
      };
    });
}

// The fake provider's picture of every account: a 1×1 PNG.
const OWNER_AVATAR_PNG =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

/** Takes the first linked repository's owner avatar as the project's icon. */
function adoptGithubIcon(ctx: Ctx) {
  const { store } = ctx;
  const project = store.project(param(ctx, "projectId"), ctx.user);
  const link = store.state.github.links.find((l) => l.project_id === project.id);
  if (!link) throw badRequest("Link a GitHub repository first");
  const previous = project.icon_url;
  if (previous?.startsWith(FILE_PATH)) delete store.state.files[previous.slice(FILE_PATH.length)];
  const key = newId();
  store.state.files[key] = {
    filename: `${link.owner}.png`,
    content_type: "image/png",
    data: OWNER_AVATAR_PNG,
  };
  project.icon_url = `${FILE_PATH}${key}`;
  store.changed();
  store.emit(project, "project.updated", { project });
  return { id: project.id, icon_url: project.icon_url };
}

export function githubRoutes(): Routes {
  return {
    getGitHubApp: {
      run: (ctx) => {
        const app = ctx.store.state.github.app;
        return app
          ? {
              registered: true,
              ...app,
              // Installing from the app card installs for the reader's first workspace.
              install_url: installUrl(
                ctx.req,
                ctx.store,
                ctx.store.workspacesOf(ctx.user.id)[0]?.id,
              ),
            }
          : { registered: false };
      },
    },
    githubManifest: {
      run: (ctx) => {
        const workspace = managedWorkspace(ctx, ctx.query.get("workspace") ?? "");
        const base = origin(ctx.req);
        return {
          manifest: {
            name: "Tovra",
            url: base,
            redirect_url: `${base}/app/settings`,
            default_permissions: { issues: "write", pull_requests: "read", contents: "read" },
          },
          post_url: `${base}${FAKE_PROVIDER}settings/apps/new`,
          page_url: `${base}${FAKE_PROVIDER}register?state=${encodeURIComponent(workspace.id)}`,
        };
      },
    },
    deleteGitHubApp: {
      run: (ctx) => {
        const managed = new Set(
          ctx.store
            .workspacesOf(ctx.user.id)
            .filter((w) => w.role === "owner" || w.role === "admin")
            .map((w) => w.id),
        );
        if (managed.size === 0) throw new HttpError(403, MANAGERS_ONLY);
        // The app serves the whole server: removing it ends every workspace's installation and
        // links, so only someone who manages each of those workspaces may do it.
        const { installations } = ctx.store.state.github;
        if (installations.some((i) => !managed.has(i.workspace_id))) {
          throw new HttpError(403, IN_USE_ELSEWHERE);
        }
        ctx.store.state.github = { app: null, installations: [], links: [] };
        ctx.store.changed();
      },
    },
    listGitHubInstallations: {
      run: (ctx) => {
        const workspace = ctx.store.workspace(param(ctx, "workspaceId"), ctx.user);
        return {
          installations: ctx.store.state.github.installations
            .filter((i) => i.workspace_id === workspace.id)
            .map(({ account_login, installation_id }) => ({ account_login, installation_id })),
          install_url: installUrl(ctx.req, ctx.store, workspace.id),
        };
      },
    },
    listAvailableRepos: {
      run: (ctx) => {
        const workspace = ctx.store.workspace(param(ctx, "workspaceId"), ctx.user);
        return {
          repos: withProviderUrls(origin(ctx.req), availableRepos(ctx.store, workspace.id)),
        };
      },
    },
    listProjectRepos: {
      run: (ctx) => {
        const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
        return { repos: withProviderUrls(origin(ctx.req), projectRepos(ctx.store, project.id)) };
      },
    },
    linkRepo: { run: linkRepo },
    adoptGithubIcon: { run: adoptGithubIcon },
    unlinkRepo: {
      run: (ctx) => {
        const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
        const { github } = ctx.store.state;
        const before = github.links.length;
        github.links = github.links.filter(
          (l) => !(l.project_id === project.id && l.id === param(ctx, "repoId")),
        );
        if (github.links.length === before) throw notFound();
        ctx.store.changed();
      },
    },
  };
}

function escapeHtml(text: string): string {
  return text.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
}

function page(res: ServerResponse, status: number, body: string) {
  res.writeHead(status, { "Content-Type": "text/html; charset=utf-8" });
  res.end(`<!doctype html><title>Fake GitHub</title><main><h1>${body}</h1></main>`);
}

/**
 * The fake provider's pages: the manifest form's target (registers and returns to the page
 * that sent it), the registration page a desktop opens in the browser, and the install page
 * (creates an installation for the workspace named in `state`).
 */
export async function fakeProvider(
  store: Store,
  req: IncomingMessage,
  res: ServerResponse,
  url: URL,
): Promise<void> {
  const path = url.pathname.slice(FAKE_PROVIDER.length);
  if (path === "settings/apps/new" && req.method === "POST") {
    const form = new URLSearchParams((await readBody(req, 64 * 1024, "too large")).toString());
    let manifest: { name?: unknown; redirect_url?: unknown };
    try {
      manifest = JSON.parse(form.get("manifest") ?? "");
    } catch {
      return page(res, 400, "The manifest is not JSON");
    }
    register(store, typeof manifest.name === "string" ? manifest.name : "Tovra");
    // Back to the client that sent the form, as the real service returns to the server.
    const back = req.headers.origin ? `${req.headers.origin}/app/settings` : "/app/settings";
    res.writeHead(303, { Location: back });
    return void res.end();
  }
  if (path === "register" && req.method === "GET") {
    register(store, "Tovra");
    return page(res, 200, "Tovra is registered — return to the app");
  }
  const install = /^apps\/[^/]+\/installations\/new$/.exec(path);
  if (install && req.method === "GET") {
    const workspaceId = url.searchParams.get("state") ?? "";
    const workspace = store.state.workspaces.find((w) => w.id === workspaceId);
    if (!store.state.github.app || !workspace) return page(res, 404, "Unknown installation");
    const { installations } = store.state.github;
    if (!installations.some((i) => i.workspace_id === workspace.id)) {
      installations.push({
        workspace_id: workspace.id,
        account_login: `${workspace.slug}-org`,
        installation_id: 100 + installations.length + 1,
      });
      store.changed();
    }
    return page(res, 200, "Installed — return to the app");
  }
  const title = req.method === "GET" ? providerPageTitle(store, path) : undefined;
  if (title !== undefined) return page(res, 200, escapeHtml(title));
  return page(res, 404, "Not found");
}
