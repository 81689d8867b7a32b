// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { pointsAtBridge } from "../../../../src/features/messaging/render/bridge-guard";
import { renderMarkdown } from "../../../../src/features/messaging/render/markdown";

function rendered(markdown: string) {
  const box = document.createElement("div");
  box.innerHTML = renderMarkdown(markdown);
  const addresses = [...box.querySelectorAll("[href], [src], [srcset]")].flatMap((el) =>
    ["href", "src", "srcset"].map((name) => el.getAttribute(name)).filter((v) => v !== null),
  );
  return { box, addresses };
}

describe("bridge addresses in rendered text", () => {
  it.each([
    [
      "an image switching the server",
      "![pic](/~desktop-config?server_url=attacker.example)",
      "pic",
    ],
    ["a link opening a tab", "[read me](/~desktop-open?u=https%3A%2F%2Fevil.example)", "read me"],
    ["launch at login", "[on](/~desktop-autostart?enabled=1)", "on"],
    ["an escaped tilde", "![esc](/%7Edesktop-config?server_url=a)", "esc"],
    ["dot segments", "![dots](/a/../~desktop-config?server_url=a)", "dots"],
    ["a relative path", "![rel](~desktop-config?server_url=a)", "rel"],
    ["another host's form of the path", "![abs](//app/~desktop-config?offline=1)", "abs"],
    ["a reference definition", "[ref][1]\n\n[1]: /~desktop-open?u=x", "ref"],
    ["an image inside a link", "[![in](/~desktop-open?u=x)](/~desktop-config?offline=1)", "in"],
  ])("drops %s and keeps the text", (_, markdown, text) => {
    const { box, addresses } = rendered(markdown);
    expect(addresses.filter((a) => pointsAtBridge(a))).toEqual([]);
    const alt = [...box.querySelectorAll("img")].map((img) => img.getAttribute("alt"));
    expect([box.textContent, ...alt].join(" ")).toContain(text);
  });

  it("keeps the addresses of ordinary images and links", () => {
    const { addresses } = rendered(
      "![a](/api/files/1/download) [b](/app/p/1) [c](https://example.com/~desktop-notes-ok/../x) [d](/~desktops)",
    );
    expect(addresses).toEqual([
      "/api/files/1/download",
      "/app/p/1",
      "https://example.com/~desktop-notes-ok/../x",
      "/~desktops",
    ]);
  });

  it.each([
    ["/~desktop-open", true],
    ["tovra://app/~desktop-config?x", true],
    [" /~DESKTOP-config", true],
    ["/x/%2e%2e/~desktop-open", true],
    ["/~desktop", false],
    ["/files/~desktop-open", false],
    ["/%", false],
  ])("judges %s", (address, bridge) => {
    expect(pointsAtBridge(address, "tovra://app/app/p/1")).toBe(bridge);
  });
});
