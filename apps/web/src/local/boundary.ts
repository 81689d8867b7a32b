// What crosses between the screens and the local document is copied once, here: a caller that
// later changes its object cannot change the document without a save, a value the database could
// not store is refused at the call instead of failing every later save, and a screen may keep and
// change what it was given. On the way out, the reference to the local user's picture becomes
// this page's address of it.
import { ApiClientError } from "../core/api/error";
import { AVATAR_REFERENCE } from "./persistence";

/** The refusal of an argument the device could not store. */
function unstorable(what: string): ApiClientError {
  return new ApiClientError(400, `${what} cannot be stored on this device`);
}

/**
 * A copy of a call's argument as a server would receive it: plain objects, arrays and JSON
 * values, with files and blobs passed through as they are (their contents go to the blob store).
 */
export function copyIn(value: unknown): unknown {
  if (value === null || value === undefined) return value;
  switch (typeof value) {
    case "string":
    case "boolean":
      return value;
    case "number":
      return Number.isFinite(value) ? value : null;
    case "object":
      break;
    default:
      throw unstorable(`A ${typeof value}`);
  }
  // Files go to the blob store as they are; a signal only travels with the call.
  if (value instanceof Blob || value instanceof AbortSignal) return value;
  if (Array.isArray(value)) return value.map(copyIn);
  if (value instanceof Date) return value.toISOString();
  const prototype = Object.getPrototypeOf(value);
  if (prototype !== Object.prototype && prototype !== null) throw unstorable("This value");
  const copy: Record<string, unknown> = {};
  for (const [key, entry] of Object.entries(value)) {
    if (entry !== undefined) copy[key] = copyIn(entry);
  }
  return copy;
}

/** A deep copy of a result or an event for the screens, with the user's picture resolved. */
export function copyOut<T>(value: T, avatarURL: string | null | undefined): T {
  const avatar = avatarURL === AVATAR_REFERENCE ? null : (avatarURL ?? null);
  const copy = (entry: unknown, key: string): unknown => {
    if (entry === null || typeof entry !== "object") {
      return key === "avatar_url" && entry === AVATAR_REFERENCE ? avatar : entry;
    }
    if (entry instanceof Blob) return entry;
    if (Array.isArray(entry)) return entry.map((item) => copy(item, ""));
    const out: Record<string, unknown> = {};
    for (const [name, inner] of Object.entries(entry)) out[name] = copy(inner, name);
    return out;
  };
  return copy(value, "") as T;
}
