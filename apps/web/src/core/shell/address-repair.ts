// The router decodes the address for every link it draws and throws on a percent sign that
// starts no escape, which would leave a blank window. Addresses are made well-formed before the
// router reads them: the one the page opened with, and a same-origin link's as it is clicked
// (in the capture phase, so before the router's own link handling).
import { wellFormedPath } from "../address";

// Compared by parts: on the desktop window's own scheme every origin reads "null".
const sameSite = (a: HTMLAnchorElement, here: Location) =>
  a.protocol === here.protocol && a.host === here.host;

/** Repairs the current address now and clicked links from then on; returns the uninstaller. */
export function installAddressRepair(win: Window = window): () => void {
  const { pathname, search, hash } = win.location;
  const repaired = wellFormedPath(pathname);
  if (repaired !== pathname)
    win.history.replaceState(win.history.state, "", repaired + search + hash);

  const onClick = (event: MouseEvent) => {
    const anchor = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!(anchor instanceof HTMLAnchorElement) || !sameSite(anchor, win.location)) return;
    const path = wellFormedPath(anchor.pathname);
    if (path !== anchor.pathname) anchor.pathname = path;
  };
  win.document.addEventListener("click", onClick, true);
  return () => win.document.removeEventListener("click", onClick, true);
}
