// Opening an in-app address from outside the router (a notification click, the service worker's
// "push-navigate" message): the address is pushed onto the history and the router is told, as
// it would be by the browser's back and forward buttons.

/**
 * The path of an address on the page's own scheme and host, or undefined for any other place.
 * Scheme and host rather than the origin: on the desktop window's own scheme the origin reads
 * as opaque.
 */
export function sameOriginPath(
  address: string,
  page: string | undefined = globalThis.location?.href,
): string | undefined {
  if (!page) return undefined;
  let url: URL;
  let base: URL;
  try {
    base = new URL(page);
    url = new URL(address, base);
  } catch {
    return undefined;
  }
  if (url.protocol !== base.protocol || url.host !== base.host) return undefined;
  return url.pathname + url.search + url.hash;
}

/** Shows the address in this page; addresses of other origins are ignored. */
export function openInApp(address: string): void {
  const path = sameOriginPath(address);
  if (path === undefined) return;
  const here = location.pathname + location.search + location.hash;
  if (path !== here) history.pushState(null, "", path);
  window.dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
}

/** Follows the worker's "push-navigate" messages for the page's life. */
export function installPushNavigate(): void {
  if (typeof navigator === "undefined" || !("serviceWorker" in navigator)) return;
  navigator.serviceWorker.addEventListener("message", (event: MessageEvent) => {
    const data = event.data as { type?: unknown; url?: unknown } | null;
    if (data?.type === "push-navigate" && typeof data.url === "string") openInApp(data.url);
  });
}
