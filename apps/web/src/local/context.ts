// What every local operation works with: the store, the clock, new ids, the author and the bus.

import type { AuthorRef, Id, IsoTime } from "../core/records";
import type { LocalStore } from "./persistence";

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
  /** Hands an event to the realtime subscribers, synchronously. */
  emit: (event: LocalEvent) => void;
}

export const isoNow = (): IsoTime => new Date().toISOString();

/** A random version-4 UUID, also outside secure contexts. */
export { randomId } from "../core/ids";

/** The local user as the author of something made now. */
export function localAuthor(store: LocalStore): AuthorRef {
  const user = store.document.user;
  return { kind: "user", id: user.id, name: user.name, avatar_url: user.avatar_url ?? null };
}
