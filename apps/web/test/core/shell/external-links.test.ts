import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installExternalLinkHandler } from "../../../src/core/shell/external-links";

let uninstall: () => void;
let routerSawClick: ReturnType<typeof vi.fn<(e: Event) => boolean>>;

function link(href: string): HTMLAnchorElement {
  const a = document.createElement("a");
  a.setAttribute("href", href);
  const inner = document.createElement("span");
  inner.textContent = "go";
  a.append(inner);
  document.body.append(a);
  return a;
}

function click(el: Element): MouseEvent {
  const event = new MouseEvent("click", { bubbles: true, cancelable: true });
  el.dispatchEvent(event);
  return event;
}

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  document.body.innerHTML = "";
  // Stands in for the router, which handles links in the bubble phase and skips handled clicks.
  routerSawClick = vi.fn((e: Event) => e.defaultPrevented);
  document.addEventListener("click", routerSawClick);
});
afterEach(() => {
  uninstall?.();
  document.removeEventListener("click", routerSawClick);
  vi.restoreAllMocks();
});

describe("external link handler", () => {
  it("hands links to other sites to the shell before the router sees them", async () => {
    const openExternal = vi.fn(async () => true);
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    uninstall = installExternalLinkHandler(openExternal);
    const event = click(link("https://elsewhere.example/a?b=1").firstElementChild as Element);
    expect(event.defaultPrevented).toBe(true);
    expect(routerSawClick).toHaveReturnedWith(true);
    await flush();
    expect(openExternal).toHaveBeenCalledWith("https://elsewhere.example/a?b=1");
    expect(open).not.toHaveBeenCalled();
  });

  it.each([
    ["the shell refuses", vi.fn(async () => false)],
    ["the request fails", vi.fn(async () => Promise.reject(new TypeError("offline")))],
  ])("opens a new context without an opener when %s", async (_what, openExternal) => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    uninstall = installExternalLinkHandler(openExternal);
    click(link("http://elsewhere.example/"));
    await flush();
    expect(open).toHaveBeenCalledWith("http://elsewhere.example/", "_blank", "noopener");
  });

  it.each([
    ["/app/p/1"],
    [`${window.location.origin}/app/settings`],
    ["mailto:someone@example.com"],
    ["tel:+123"],
    ["#top"],
  ])("leaves %s to the router or the browser", async (href) => {
    const openExternal = vi.fn(async () => true);
    uninstall = installExternalLinkHandler(openExternal);
    const event = click(link(href));
    expect(event.defaultPrevented).toBe(false);
    await flush();
    expect(openExternal).not.toHaveBeenCalled();
  });

  it("ignores clicks outside links", () => {
    const openExternal = vi.fn(async () => true);
    uninstall = installExternalLinkHandler(openExternal);
    const p = document.createElement("p");
    document.body.append(p);
    expect(click(p).defaultPrevented).toBe(false);
  });
});
