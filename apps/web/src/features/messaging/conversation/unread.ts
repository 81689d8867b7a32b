// The unread refresh, as the conversation views reach it. The unread badges own the refresh and
// register it here; until they do, there is nothing to refresh.
type Refresh = () => unknown;

let refresh: Refresh | undefined;

/** Installs the refresh that runs after a read marking or a clear; returns its removal. */
export function setUnreadRefresh(fn: Refresh): () => void {
  refresh = fn;
  return () => {
    if (refresh === fn) refresh = undefined;
  };
}

/** Runs the refresh; its failures are ignored (the badges keep their last counts). */
export function refreshUnread(): void {
  try {
    const result = refresh?.();
    if (result instanceof Promise) result.catch(() => {});
  } catch {
    // Ignored as well.
  }
}
