// Guarded access to the origin's storage. Storage can be missing or refuse access (private modes,
// sandboxed frames, a full quota): reading then gives nothing and writing keeps the old value.

type Kind = "local" | "session";

/** The storage of that kind, or undefined where the page may not use it. */
export function storageOf(kind: Kind = "local"): Storage | undefined {
  try {
    return (kind === "local" ? globalThis.localStorage : globalThis.sessionStorage) ?? undefined;
  } catch {
    return undefined;
  }
}

/** The stored value, or null when there is none or storage is unavailable. */
export function readStored(key: string, kind: Kind = "local"): string | null {
  try {
    return storageOf(kind)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string, kind: Kind = "local"): void {
  try {
    storageOf(kind)?.setItem(key, value);
  } catch {
    // A full or blocked storage keeps the previous value; the choice still applies to this page.
  }
}

export function removeStored(key: string, kind: Kind = "local"): void {
  try {
    storageOf(kind)?.removeItem(key);
  } catch {
    // Nothing to clean up then.
  }
}
