import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const html = readFileSync(join(__dirname, "../index.html"), "utf8");

describe("index.html", () => {
  it("starts dark, with the mark, the theme colour and one root element", () => {
    const doc = new DOMParser().parseFromString(html, "text/html");
    expect(doc.documentElement.getAttribute("lang")).toBe("en");
    expect(doc.documentElement.classList.contains("dark")).toBe(true);
    expect(doc.querySelector('meta[name="viewport"]')?.getAttribute("content")).toBe(
      "width=device-width, initial-scale=1.0, viewport-fit=cover",
    );
    expect(doc.querySelector('link[rel="icon"]')?.getAttribute("href")).toBe("/favicon.svg");
    expect(doc.querySelector('meta[name="theme-color"]')?.getAttribute("content")).toBe("#0a0a0b");
    expect(doc.title).toBe("Tovra");
    const root = doc.getElementById("root");
    expect(root?.childElementCount).toBe(0);
    expect(doc.body.children.length).toBe(2); // #root and the entry script
  });
});
