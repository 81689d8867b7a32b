import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, type Shell, startShell } from "./support/harness";

describe("the embedded web client in offline mode", () => {
  let shell: Shell;
  let browser: Browser;

  beforeAll(async () => {
    [shell, browser] = await Promise.all([startShell({ offline: true }), launchBrowser()]);
  });
  afterAll(async () => {
    await browser?.close();
    await shell?.stop();
  });

  it("loads the page from the shell and renders the application into #root", async () => {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(shell.url);
    expect(await page.title()).toBe("Tovra");
    await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
    const icon = await page.evaluate(async () => {
      const res = await fetch("/favicon.svg");
      return { status: res.status, type: res.headers.get("content-type") };
    });
    expect(icon.status).toBe(200);
    expect(icon.type).toContain("image/svg+xml");
    expect(errors).toEqual([]);
  });
});
