// Runs in the page: watches for payloads that execute, and looks for what a sanitiser must have
// removed. Kept free of imports because it is passed to page.evaluate as source.
import type { Page } from "playwright-core";

/** Before any page script: every way a payload reports itself lands in window.__xssHits. */
export async function watchForScripts(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const w = window as unknown as Record<string, unknown>;
    const hits: unknown[] = [];
    w.__xssHits = hits;
    w.__xss = (n: unknown) => hits.push(n);
    for (const name of ["alert", "confirm", "prompt"]) {
      w[name] = (value: unknown) => hits.push(`${name}:${String(value)}`);
    }
  });
}

export interface ProbeResult {
  hits: unknown[];
  findings: string[];
  elements: number;
}

/**
 * Looks through the rendered texts under `selector` for script elements, event handler
 * attributes and script URLs; then hovers, focuses and clicks every element (links to http(s)
 * pages are held back so the page stays) and waits for late handlers.
 */
export async function probeRendered(selector: string): Promise<ProbeResult> {
  const roots = Array.from(document.querySelectorAll(selector));
  const findings: string[] = [];
  const dangerousTags = new Set([
    "script",
    "iframe",
    "object",
    "embed",
    "base",
    "meta",
    "form",
    "style",
    "link",
    "template",
    "noscript",
  ]);
  const urlAttributes = ["href", "src", "action", "formaction", "xlink:href", "data", "srcdoc"];
  const badScheme = /^\s*(javascript|vbscript|data):/i;
  const elements = roots.flatMap((root) => Array.from(root.querySelectorAll("*")));
  for (const el of elements) {
    const tag = el.tagName.toLowerCase();
    if (dangerousTags.has(tag)) findings.push(`<${tag}> element`);
    for (const attr of Array.from(el.attributes)) {
      const name = attr.name.toLowerCase();
      if (name.startsWith("on")) findings.push(`${name} on <${tag}>`);
      if (urlAttributes.includes(name) && badScheme.test(attr.value)) {
        findings.push(`${name}="${attr.value}" on <${tag}>`);
      }
    }
  }
  const holdBack = (event: Event) => {
    const anchor = (event.target as Element | null)?.closest?.("a[href]");
    const href = anchor?.getAttribute("href") ?? "";
    let protocol = "";
    try {
      protocol = new URL(href, location.href).protocol;
    } catch {
      protocol = "";
    }
    if (protocol === "http:" || protocol === "https:") event.preventDefault();
  };
  window.addEventListener("click", holdBack, true);
  for (const el of elements) {
    for (const type of ["mouseover", "mouseenter", "pointerover", "focus", "focusin"]) {
      el.dispatchEvent(new Event(type, { bubbles: type !== "mouseenter" && type !== "focus" }));
    }
    (el as HTMLElement).focus?.();
    (el as HTMLElement).click?.();
  }
  await new Promise((done) => setTimeout(done, 800));
  window.removeEventListener("click", holdBack, true);
  const hits = (window as unknown as { __xssHits: unknown[] }).__xssHits ?? [];
  return { hits: [...hits], findings, elements: elements.length };
}
