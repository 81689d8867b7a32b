// A local store on a fresh in-memory IndexedDB, with object URLs that tests can look behind.
import { IDBFactory } from "fake-indexeddb";
import { announcingTo, localImplementations } from "../../src/local/api";
import { type LocalContext, type LocalEvent, randomId } from "../../src/local/context";
import { DOC_KEY, type LocalDocument, LocalStore } from "../../src/local/persistence";

/** Object URLs as the browser makes them, remembered so a test can read the Blob behind one. */
export class ObjectURLs {
  private readonly blobs = new Map<string, Blob>();
  private next = 0;

  create = (blob: Blob): string => {
    const url = `blob:http://127.0.0.1/test-${++this.next}`;
    this.blobs.set(url, blob);
    return url;
  };

  async text(url: string | null | undefined): Promise<string | undefined> {
    const blob = url ? this.blobs.get(url) : undefined;
    return blob?.text();
  }

  all(): string[] {
    return [...this.blobs.keys()];
  }
}

/** A minimal Storage for the legacy key. */
export class MemoryStorage implements Storage {
  private readonly items = new Map<string, string>();
  get length() {
    return this.items.size;
  }
  clear() {
    this.items.clear();
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  key(index: number) {
    return [...this.items.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  setItem(key: string, value: string) {
    this.items.set(key, String(value));
  }
}

/** One device: its database, legacy storage and object URLs, shared by every page opened on it. */
export class Device {
  readonly indexedDB = new IDBFactory();
  readonly storage = new MemoryStorage();
  readonly urls = new ObjectURLs();
  readonly warnings: string[] = [];

  /** A new page: a new store that loads what this device holds. */
  async open(): Promise<LocalStore> {
    const store = this.page();
    await store.ready;
    return store;
  }

  page(): LocalStore {
    return new LocalStore({
      indexedDB: () => this.indexedDB,
      legacyStorage: () => this.storage,
      createObjectURL: this.urls.create,
      warn: (message) => this.warnings.push(message),
    });
  }

  /** What the database holds under "doc", read by a separate page. */
  async storedDocument(): Promise<LocalDocument | undefined> {
    return (await this.page().database.getDocument(DOC_KEY)) as LocalDocument | undefined;
  }

  async storedBlob(key: string): Promise<Blob | undefined> {
    return this.page().database.getBlob(key);
  }
}

/** Lets the writes in flight reach the database. */
export async function settle(store: LocalStore): Promise<void> {
  await store.whenSaved();
}

/**
 * A context for calling operations directly: a clock that ticks one millisecond per call from a
 * fixed start (or stands still when `frozen`), and the events it emitted.
 */
export function testContext(store: LocalStore, options: { frozen?: boolean } = {}) {
  let tick = Date.parse("2024-05-01T10:00:00.000Z");
  const events: LocalEvent[] = [];
  const ctx: LocalContext = {
    store,
    clock: () => new Date(options.frozen ? tick : tick++).toISOString(),
    newId: randomId,
    // Copies, as the page's bus receives them.
    emit: announcingTo(store, (event) => events.push(event)),
  };
  return { ctx, events };
}

/** A loaded store on a new device with every local operation bound to a test context. */
export async function localDevice(options: { frozen?: boolean } = {}) {
  const device = new Device();
  const store = await device.open();
  const { ctx, events } = testContext(store, options);
  return { device, store, ctx, events, ops: localImplementations(ctx) };
}
