// The local store's face towards the API facade: the operations local mode answers from the
// document on this device. Refusals, fixed answers and the needs-a-server error come from the
// operation table through the facade.
import type { Api } from "../core/api/types";
import { emitLocal } from "../core/events";
import { copyIn, copyOut } from "./boundary";
import { isoNow, type LocalContext, type LocalEvent, randomId } from "./context";
import { fileOperations } from "./files";
import { messagingOperations } from "./messaging";
import { LocalStore } from "./persistence";
import { workOperations } from "./work";
import { pageWriter } from "./worker-writer";
import { workspaceOperations } from "./workspace";

/**
 * The facade's operations as local mode implements them. `updateIssue` resolves the updated
 * issue here, where the server's answer is not read at all.
 */
type LocalApiShape = Omit<Api, "updateIssue"> & {
  updateIssue(...args: Parameters<Api["updateIssue"]>): Promise<unknown>;
};

/** Every local implementation, bound to one context. They expect the store to be loaded. */
export function localImplementations(ctx: LocalContext) {
  return {
    ...workspaceOperations(ctx),
    ...fileOperations(ctx),
    ...messagingOperations(ctx),
    ...workOperations(ctx),
  } satisfies Partial<LocalApiShape>;
}

export type LocalImplementations = ReturnType<typeof localImplementations>;

/**
 * The implementations as callers see them: the arguments are copied at the call, each call waits
 * for the load and then runs, in the order the calls were made, and resolves a copy of its
 * result; `attachmentURL` answers at once.
 */
export function waitingForLoad(
  store: LocalStore,
  implementations: LocalImplementations,
): Partial<Api> {
  const wrapped: Record<string, unknown> = {};
  for (const [name, implementation] of Object.entries(implementations)) {
    const run = implementation as (...args: unknown[]) => unknown;
    wrapped[name] =
      name === "attachmentURL"
        ? run
        : (...args: unknown[]) => {
            let copied: unknown[];
            try {
              copied = args.map(copyIn);
            } catch (error) {
              return Promise.reject(error);
            }
            return store.ready
              .then(() => run(...copied))
              .then((result) => copyOut(result, store.document.user.avatar_url));
          };
  }
  return wrapped as Partial<Api>;
}

/** Hands local announcements to the bus as copies, like events parsed from a server's stream. */
export function announcingTo(store: LocalStore, deliver: (event: LocalEvent) => void) {
  return (event: LocalEvent) => deliver(copyOut(event, store.document.user.avatar_url));
}

// The page's one local store. Making it touches no storage; `startLocalStore` begins the load.
const writer = pageWriter();
const store = new LocalStore({ writeDocument: writer.write });
const pageContext: LocalContext = {
  store,
  clock: isoNow,
  newId: randomId,
  emit: announcingTo(store, emitLocal),
};

/** The local operations; the facade hands calls to these in local mode. */
export const localApi: Partial<Api> = waitingForLoad(store, localImplementations(pageContext));

/** Begins loading the local document; called once at start-up, in every content mode. */
export function startLocalStore(): void {
  void store.start();
  // A change made just before the page goes (a reload, the window closing) is written at once,
  // before the page starts to unload: a write begun while it unloads is lost. "pagehide" is the
  // last chance where the unload was not announced (nothing is written twice).
  globalThis.addEventListener?.("beforeunload", () => store.writeNow());
  globalThis.addEventListener?.("pagehide", () => {
    writer.stop();
    store.writeNow();
  });
}

/** Settles once the local document has loaded (or failed to); never rejects. */
export function localReady(): Promise<void> {
  return store.ready;
}

/** Whether the page's writes of the local document go through its worker now. */
export function localWritesUseWorker(): boolean {
  return writer.usesWorker();
}

/** The page's local store, for the copy of local data to a server. */
export function localStore(): LocalStore {
  return store;
}
