// What every local operation works with: the store, the clock, new ids, the author and the bus.

import type { AuthorRef, Id, IsoTime } from "../core/records";
import { AVATAR_REFERENCE, type LocalStore } from "./persistence";

/** A local announcement, shaped like an event of the server's stream. */
export interface LocalEvent {
  type: string;
  project_id: string;
  data: Record<string, unknown>;
}

export interface LocalContext {
  store: LocalStore;
  /** The current time in the one ISO form that orders as text. */
  clock: () => IsoTime;
  newId: () => Id;
  /** Hands an event to the realtime subscribers, synchronously. Use `announce`. */
  emit: (event: LocalEvent) => void;
}

/**
 * Tells every open view about a local change with the event a server sends for it, so screens
 * stay current in local mode as they do against a server. Call it after the change and its save;
 * subscribers run before the operation resolves. The store hands out a copy of `data`.
 */
export function announce(
  ctx: LocalContext,
  type: string,
  projectId: string | null | undefined,
  data: Record<string, unknown>,
): void {
  ctx.emit({ type, project_id: projectId ?? "", data });
}

export const isoNow = (): IsoTime => new Date().toISOString();

/** A random version-4 UUID, also outside secure contexts. */
export { randomId } from "../core/ids";

/**
 * The local user as the author of something made now. A picture of this device is kept as its
 * reference (an object URL would not outlive the page); the way out resolves it.
 */
export function localAuthor(store: LocalStore): AuthorRef {
  const user = store.document.user;
  const picture = user.avatar_url?.startsWith("blob:") ? AVATAR_REFERENCE : user.avatar_url;
  return { kind: "user", id: user.id, name: user.name, avatar_url: picture ?? null };
}
