// Defence in depth for the desktop bridge: rendered content never addresses the shell's reserved
// paths. The shell already refuses anything but a deliberate call, but an image or link that
// reaches for a bridge path is never wanted, so its address is dropped and its text stays.
import type { DOMPurify } from "dompurify";

const BRIDGE_PREFIX = "/~desktop-";

// Attributes whose value the page resolves and may request or navigate to.
const ADDRESS_ATTRIBUTES = new Set([
  "href",
  "src",
  "srcset",
  "poster",
  "xlink:href",
  "action",
  "formaction",
  "background",
]);

function pageBase(): string {
  const href = globalThis.location?.href ?? "";
  return /^[a-z][a-z0-9+.-]*:\/\//i.test(href) ? href : "http://localhost/";
}

/** Whether an address, resolved as the page resolves it, lands on a bridge path. */
export function pointsAtBridge(address: string, base = pageBase()): boolean {
  let path: string;
  try {
    path = new URL(address.trim(), base).pathname;
  } catch {
    return false;
  }
  let decoded = path;
  try {
    decoded = decodeURIComponent(path);
  } catch {
    // a malformed escape: the raw path is all there is to judge
  }
  return [path, decoded].some((p) => p.toLowerCase().startsWith(BRIDGE_PREFIX));
}

// The addresses of a srcset value: the first word of each comma-separated candidate.
function srcsetAddresses(value: string): string[] {
  return value.split(",").map((candidate) => candidate.trim().split(/\s+/)[0] ?? "");
}

/**
 * Makes the sanitiser drop every address attribute that points at a bridge path. It looks at an
 * element once its attributes are sanitised: a hook on each attribute would make the sanitiser
 * copy its whole list of allowed attributes for every text it sanitises.
 */
export function guardBridgeAddresses(purifier: DOMPurify): void {
  purifier.addHook("afterSanitizeAttributes", (node) => {
    if (!(node instanceof Element) || !node.hasAttributes()) return;
    for (const { name, value } of [...node.attributes]) {
      const lowered = name.toLowerCase();
      if (!ADDRESS_ATTRIBUTES.has(lowered)) continue;
      const addresses = lowered === "srcset" ? srcsetAddresses(value) : [value];
      if (addresses.some((address) => pointsAtBridge(address))) node.removeAttribute(name);
    }
  });
}
