// What an operation's handler receives, and the small readers of its input.
import type { IncomingMessage } from "node:http";
import type { OperationName } from "../../../apps/web/src/core/api/operations";
import { badRequest } from "./http";
import type { Part } from "./multipart";
import type { StoredUser } from "./state";
import type { Store } from "./store";

export interface Ctx {
  store: Store;
  /** The signed-in user; operations that need none never read it. */
  user: StoredUser;
  /** The digest of the bearer token the request came with ("" without one). */
  tokenDigest: string;
  params: Record<string, string>;
  query: URLSearchParams;
  req: IncomingMessage;
  /** The JSON body; an empty body reads as an empty object. */
  json(): Promise<Record<string, unknown>>;
  /** The body of an upload: the multipart field `file`, or a JSON `{url}` for image addresses. */
  upload(): Promise<Upload>;
}

export type Upload = { kind: "file"; file: Part } | { kind: "url"; url: string };

/** The value of a handler: a JSON answer (200), or undefined for 204 No Content. */
export type Handler = (ctx: Ctx) => unknown | Promise<unknown>;

/** The handlers of a family of operations, by their names in the operation table. */
export type Routes = Partial<Record<OperationName, Route>>;

export interface Route {
  run: Handler;
  /** Answered without a signed-in user. */
  public?: boolean;
}

// ---- input readers: each throws a 400 with the member's name when the type is wrong ------------

export function text(body: Record<string, unknown>, key: string): string {
  const value = body[key];
  if (typeof value !== "string") throw badRequest(`${key} is required`);
  return value;
}

export function nonEmpty(body: Record<string, unknown>, key: string): string {
  const value = text(body, key).trim();
  if (value === "") throw badRequest(`${key} must not be empty`);
  return value;
}

export function optText(body: Record<string, unknown>, key: string): string | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw badRequest(`${key} must be a string`);
  return value;
}

export function optBool(body: Record<string, unknown>, key: string): boolean | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "boolean") throw badRequest(`${key} must be true or false`);
  return value;
}

export function optTextList(body: Record<string, unknown>, key: string): string[] | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (!Array.isArray(value) || value.some((v) => typeof v !== "string")) {
    throw badRequest(`${key} must be a list of strings`);
  }
  return value as string[];
}

export function optObject(
  body: Record<string, unknown>,
  key: string,
): Record<string, unknown> | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "object" || Array.isArray(value))
    throw badRequest(`${key} must be an object`);
  return value as Record<string, unknown>;
}

const COLOR = /^#[0-9a-fA-F]{6}$/;

export function optColor(body: Record<string, unknown>, key: string): string | undefined {
  const value = optText(body, key);
  if (value !== undefined && value !== "" && !COLOR.test(value)) {
    throw badRequest(`${key} must be a colour like #3b82f6`);
  }
  return value;
}

/** A path parameter of the operation's template (absent reads as empty, which finds nothing). */
export function param(ctx: Ctx, name: string): string {
  return ctx.params[name] ?? "";
}
