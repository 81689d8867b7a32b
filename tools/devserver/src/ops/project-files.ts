// The files of a project's linked folder (its `local_path` on this machine): a listing, plain or
// recursive, and reading one file. Every path is relative to the folder and must stay inside it
// once resolved, symbolic links included; anything else is refused. The listing never follows a
// symbolic link.
import type { Dirent } from "node:fs";
import { lstat, open, readdir, realpath, stat } from "node:fs/promises";
import { isAbsolute, join, relative, sep } from "node:path";
import type { Project } from "../../../../apps/web/src/core/records";
import { type Ctx, param, type Routes } from "../context";
import { badRequest, forbidden, HttpError, notFound } from "../http";

/** The listing stops here and says it was cut short. */
export const MAX_ENTRIES = 5000;
/** Larger files are not read. */
export const MAX_READ_BYTES = 1024 * 1024;
/** Folders a listing does not descend into. */
const SKIPPED = new Set([".git", "node_modules"]);

const OUTSIDE = "path is outside the linked folder";

interface Entry {
  path: string;
  dir?: boolean;
  size?: number;
}

async function linkedFolder(project: Project): Promise<string> {
  if (!project.local_path) throw notFound();
  try {
    const root = await realpath(project.local_path);
    if ((await stat(root)).isDirectory()) return root;
  } catch {
    // Reported below.
  }
  throw new HttpError(404, "the linked folder does not exist on the server");
}

function isInside(root: string, path: string): boolean {
  return path === root || path.startsWith(root + sep);
}

/**
 * The real path of `relativePath` inside `root`. Refuses absolute paths and ".." segments
 * outright, and anything whose resolved path (after symbolic links) leaves the folder.
 */
export async function resolveInside(root: string, relativePath: string): Promise<string> {
  if (relativePath.includes("\0")) throw badRequest("path must not contain NUL");
  const segments = relativePath.split(/[\\/]+/);
  if (isAbsolute(relativePath) || /^[a-zA-Z]:/.test(relativePath) || segments.includes("..")) {
    throw forbidden(OUTSIDE);
  }
  const joined = join(root, relativePath);
  if (!isInside(root, joined)) throw forbidden(OUTSIDE);
  let real: string;
  try {
    real = await realpath(joined);
  } catch {
    throw notFound();
  }
  if (!isInside(root, real)) throw forbidden(OUTSIDE);
  return real;
}

/** "/"-separated, relative to the folder. */
function entryPath(root: string, full: string): string {
  return relative(root, full).split(sep).join("/");
}

async function list(root: string, start: string, recursive: boolean) {
  const entries: Entry[] = [];
  let truncated = false;
  const folders = [start];
  while (folders.length > 0 && !truncated) {
    const folder = folders.shift() as string;
    let children: Dirent[];
    try {
      children = await readdir(folder, { withFileTypes: true });
    } catch {
      continue;
    }
    children.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    for (const child of children) {
      if (child.isSymbolicLink()) continue;
      const full = join(folder, child.name);
      if (child.isDirectory()) {
        if (SKIPPED.has(child.name)) continue;
        if (recursive) folders.push(full);
        else entries.push({ path: entryPath(root, full), dir: true });
      } else if (child.isFile()) {
        entries.push({ path: entryPath(root, full) });
      }
      if (entries.length >= MAX_ENTRIES) {
        truncated = true;
        break;
      }
    }
  }
  return { entries, truncated };
}

async function listProjectFiles(ctx: Ctx) {
  const root = await linkedFolder(ctx.store.project(param(ctx, "projectId"), ctx.user));
  const start = await resolveInside(root, ctx.query.get("path") ?? "");
  if (!(await lstat(start)).isDirectory()) throw badRequest("path is not a folder");
  return list(root, start, ctx.query.get("recursive") === "1");
}

async function readProjectFile(ctx: Ctx) {
  const root = await linkedFolder(ctx.store.project(param(ctx, "projectId"), ctx.user));
  const path = ctx.query.get("path") ?? "";
  if (path === "") throw badRequest("path is required");
  const file = await resolveInside(root, path);
  const handle = await open(file, "r");
  try {
    const info = await handle.stat();
    if (!info.isFile()) throw badRequest("path is not a file");
    if (info.size > MAX_READ_BYTES) {
      throw new HttpError(413, `files larger than ${MAX_READ_BYTES / 1024} KiB are not read`);
    }
    return { path, content: (await handle.readFile()).toString("utf8") };
  } finally {
    await handle.close();
  }
}

export function projectFileRoutes(): Routes {
  return {
    listProjectFiles: { run: listProjectFiles },
    readProjectFile: { run: readProjectFile },
  };
}
