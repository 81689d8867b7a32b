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

/** A random version-4 UUID from the secure random source (also outside secure contexts). */
export function randomId(): Id {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = ((bytes[6] ?? 0) & 0x0f) | 0x40;
  bytes[8] = ((bytes[8] ?? 0) & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** The local user as the author of something made now. */
export function localAuthor(store: LocalStore): AuthorRef {
  const user = store.document.user;
  return { kind: "user", id: user.id, name: user.name, avatar_url: user.avatar_url ?? null };
}
