// Uploads (attachments, the avatar, project and workspace icons) and downloads. Contents are
// kept in the state under keys this server makes; a request names a record id, which is looked
// up, never used as a file path.
import type { ServerResponse } from "node:http";
import type { OperationName } from "../../../../apps/web/src/core/api/operations";
import type { Attachment } from "../../../../apps/web/src/core/records";
import { type Ctx, param, type Routes, type Upload } from "../context";
import { badRequest, HttpError, notFound } from "../http";
import { newId, type StoredFile } from "../state";
import type { Store } from "../store";

export const MAX_UPLOAD_BYTES = 25 * 1024 * 1024;
export const TOO_LARGE = `Files can be at most ${MAX_UPLOAD_BYTES / 1024 / 1024} MiB`;

export const FILE_PATH = "/api/files/";

function fileOf(upload: Upload): StoredFile & { size: number } {
  if (upload.kind !== "file") throw badRequest("expected a multipart field named file");
  const { file } = upload;
  if (file.data.length > MAX_UPLOAD_BYTES) throw new HttpError(413, TOO_LARGE);
  return {
    filename: file.filename || "file",
    content_type: file.contentType || "application/octet-stream",
    data: file.data.toString("base64"),
    size: file.data.length,
  };
}

/**
 * A picture for an avatar or icon: an uploaded image file stored here, or an http(s) address
 * that is kept as it is (this server fetches nothing).
 */
export function pictureUrl(
  store: Store,
  upload: Upload,
  previous: string | null | undefined,
): string {
  if (upload.kind === "url") {
    let url: URL;
    try {
      url = new URL(upload.url);
    } catch {
      throw badRequest("url must be an http or https address");
    }
    if (url.protocol !== "http:" && url.protocol !== "https:") {
      throw badRequest("url must be an http or https address");
    }
    dropPicture(store, previous);
    return url.href;
  }
  const { size: _, ...file } = fileOf(upload);
  if (!file.content_type.startsWith("image/")) throw badRequest("The picture must be an image");
  const key = newId();
  store.state.files[key] = file;
  dropPicture(store, previous);
  return `${FILE_PATH}${key}`;
}

function dropPicture(store: Store, previous: string | null | undefined) {
  if (previous?.startsWith(FILE_PATH)) delete store.state.files[previous.slice(FILE_PATH.length)];
}

async function uploadAttachment(ctx: Ctx) {
  const { store } = ctx;
  const project = store.project(param(ctx, "projectId"), ctx.user);
  const { size, ...file } = fileOf(await ctx.upload());
  const attachment: Attachment = {
    id: newId(),
    project_id: project.id,
    filename: file.filename,
    content_type: file.content_type,
    size_bytes: size,
    created_at: store.now(),
  };
  store.state.attachments[attachment.id] = attachment;
  store.state.files[attachment.id] = file;
  store.changed();
  return attachment;
}

async function uploadAvatar(ctx: Ctx) {
  const { store, user } = ctx;
  user.avatar_url = pictureUrl(store, await ctx.upload(), user.avatar_url);
  store.changed();
  return { avatar_url: user.avatar_url };
}

async function uploadProjectIcon(ctx: Ctx) {
  const { store } = ctx;
  const project = store.project(param(ctx, "projectId"), ctx.user);
  project.icon_url = pictureUrl(store, await ctx.upload(), project.icon_url);
  store.changed();
  store.emit(project, "project.updated", { project });
  return { id: project.id, icon_url: project.icon_url };
}

async function uploadWorkspaceIcon(ctx: Ctx) {
  const { store, user } = ctx;
  const workspace = store.workspace(param(ctx, "workspaceId"), user);
  store.requireManager(workspace.id, user, "Only workspace owners and admins can change the icon.");
  workspace.avatar_url = pictureUrl(store, await ctx.upload(), workspace.avatar_url);
  store.changed();
  return { id: workspace.id, avatar_url: workspace.avatar_url };
}

/** Sends stored bytes; the sandbox policy keeps an uploaded page or SVG from running here. */
export function sendFile(res: ServerResponse, file: StoredFile, download: boolean): void {
  const bytes = Buffer.from(file.data, "base64");
  const inline = !download && file.content_type.startsWith("image/");
  const name = encodeURIComponent(file.filename);
  res.writeHead(200, {
    "Content-Type": file.content_type,
    "Content-Length": bytes.length,
    "Content-Disposition": `${inline ? "inline" : "attachment"}; filename*=UTF-8''${name}`,
    "Content-Security-Policy": "default-src 'none'; style-src 'unsafe-inline'; sandbox",
    "X-Content-Type-Options": "nosniff",
    "Cache-Control": "private, max-age=300",
  });
  res.end(bytes);
}

/** The download of an attachment seen in the project (its own, or forwarded into it). */
function attachmentDownload(ctx: Ctx, res: ServerResponse) {
  const { store } = ctx;
  const project = store.project(param(ctx, "projectId"), ctx.user);
  const id = param(ctx, "attachmentId");
  const attachment = store.state.attachments[id];
  const file = store.state.files[id];
  if (!attachment || !file) throw notFound();
  if (attachment.project_id !== project.id) {
    const conversations = new Set(
      store.state.conversations.filter((c) => c.project_id === project.id).map((c) => c.id),
    );
    const shared = store.state.messages.some(
      (m) => conversations.has(m.conversation_id) && m.attachments.some((a) => a.id === id),
    );
    if (!shared) throw notFound();
  }
  sendFile(res, file, ctx.query.get("download") === "1");
}

/** Pictures (avatars and icons) under /api/files/<key>, for any signed-in person. */
export function pictureDownload(store: Store, key: string, download: boolean, res: ServerResponse) {
  const file = store.state.files[key];
  // Attachment contents share the store but are reached only through their project.
  if (!file || store.state.attachments[key]) throw notFound();
  sendFile(res, file, download);
}

export type RawRoute = (ctx: Ctx, res: ServerResponse) => void;

export function fileRoutes(): Routes {
  return {
    uploadAttachment: { run: uploadAttachment },
    uploadAvatar: { run: uploadAvatar },
    uploadProjectIcon: { run: uploadProjectIcon },
    uploadWorkspaceIcon: { run: uploadWorkspaceIcon },
  };
}

/** Operations that answer with bytes instead of JSON. */
export function rawFileRoutes(): Partial<Record<OperationName, RawRoute>> {
  return { attachmentURL: attachmentDownload };
}
