// Links to other sites leave the application: in the desktop window through the shell, which
// opens them in the default browser; elsewhere in a new browsing context without an opener.

export type OpenExternal = (url: string) => Promise<boolean>;

/** The absolute address a click should open outside, or undefined to leave the click alone. */
export function externalTarget(event: MouseEvent, location: Location): string | undefined {
  const target = event.target;
  if (!(target instanceof Element)) return undefined;
  const anchor = target.closest("a[href]");
  const href = anchor?.getAttribute("href");
  if (!anchor || href == null) return undefined;
  let url: URL;
  try {
    url = new URL(href, location.href);
  } catch {
    return undefined;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return undefined;
  if (url.origin === location.origin) return undefined;
  return url.href;
}

/**
 * One click listener in the capture phase, so it runs before the router's link handling.
 * Returns a function that removes it.
 */
export function installExternalLinkHandler(
  openExternal: OpenExternal,
  doc: Document = document,
): () => void {
  const win = doc.defaultView ?? window;
  const onClick = (event: MouseEvent) => {
    const address = externalTarget(event, win.location);
    if (!address) return;
    event.preventDefault();
    void openExternal(address)
      .catch(() => false)
      .then((opened) => {
        if (!opened) win.open(address, "_blank", "noopener");
      });
  };
  doc.addEventListener("click", onClick, true);
  return () => doc.removeEventListener("click", onClick, true);
}
