// Workspaces, their members and invitations by e-mail.
import type { Role, Workspace, WorkspaceMember } from "../../../../apps/web/src/core/records";
import { type Ctx, nonEmpty, optText, type Routes, text } from "../context";
import { badRequest, HttpError } from "../http";
import { newId, type StoredUser, type StoredWorkspace } from "../state";
import type { Store } from "../store";

const SLUG = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;

function slugFrom(name: string): string {
  const slug = name
    .toLowerCase()
    .normalize("NFKD")
    .replace(/['’]/g, "")
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return slug || "workspace";
}

function freeSlug(store: Store, base: string): string {
  const taken = new Set(store.state.workspaces.map((w) => w.slug));
  if (!taken.has(base)) return base;
  for (let n = 2; ; n++) if (!taken.has(`${base}-${n}`)) return `${base}-${n}`;
}

/** Makes a workspace owned by the user; a given slug must be free, otherwise one is derived. */
export function createWorkspaceFor(
  store: Store,
  owner: StoredUser,
  name: string,
  slug?: string,
): Workspace {
  if (slug !== undefined && store.state.workspaces.some((w) => w.slug === slug)) {
    throw new HttpError(409, "That slug is already taken");
  }
  const now = store.now();
  const workspace: StoredWorkspace = {
    id: newId(),
    name,
    slug: slug ?? freeSlug(store, slugFrom(name)),
    avatar_url: null,
    created_at: now,
  };
  store.state.workspaces.push(workspace);
  store.state.memberships.push({
    workspace_id: workspace.id,
    user_id: owner.id,
    role: "owner",
    created_at: now,
  });
  store.changed();
  return store.workspaceFor(workspace, owner.id);
}

export function membersOf(store: Store, workspaceId: string): WorkspaceMember[] {
  return store.state.memberships
    .filter((m) => m.workspace_id === workspaceId)
    .flatMap((m) => {
      const user = store.user(m.user_id);
      return user ? [{ user: store.publicUser(user), role: m.role }] : [];
    });
}

async function createWorkspace(ctx: Ctx) {
  const body = await ctx.json();
  const name = nonEmpty(body, "name");
  const slug = optText(body, "slug")?.trim();
  if (slug !== undefined && slug !== "" && !SLUG.test(slug)) {
    throw badRequest("slug may hold only lower-case letters, digits and hyphens");
  }
  return createWorkspaceFor(ctx.store, ctx.user, name, slug || undefined);
}

async function inviteToWorkspace(ctx: Ctx) {
  const workspace = ctx.store.workspace(ctx.params.id ?? "", ctx.user);
  ctx.store.requireManager(
    workspace.id,
    ctx.user,
    "Only workspace owners and admins can add members.",
  );
  const body = await ctx.json();
  const role = (optText(body, "role") ?? "member") as Role;
  if (role !== "member" && role !== "admin") throw badRequest("role must be member or admin");
  const invitee = ctx.store.userByEmail(text(body, "email"));
  if (!invitee) throw new HttpError(404, "No account exists for that email");
  if (ctx.store.isMember(workspace.id, invitee.id)) {
    throw new HttpError(409, "That person is already a member of this workspace");
  }
  ctx.store.state.memberships.push({
    workspace_id: workspace.id,
    user_id: invitee.id,
    role,
    created_at: ctx.store.now(),
  });
  ctx.store.changed();
  return { user: ctx.store.publicUser(invitee), role };
}

export function workspaceRoutes(): Routes {
  return {
    listWorkspaces: { run: (ctx) => ({ workspaces: ctx.store.workspacesOf(ctx.user.id) }) },
    createWorkspace: { run: createWorkspace },
    getWorkspace: {
      run: (ctx) =>
        ctx.store.workspaceFor(ctx.store.workspace(ctx.params.id ?? "", ctx.user), ctx.user.id),
    },
    listWorkspaceMembers: {
      run: (ctx) => ({
        members: membersOf(ctx.store, ctx.store.workspace(ctx.params.id ?? "", ctx.user).id),
      }),
    },
    inviteToWorkspace: { run: inviteToWorkspace },
  };
}
