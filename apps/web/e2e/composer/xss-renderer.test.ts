import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, type Running } from "../support/harness";
import { startRendererFixture } from "./fixture";
import { xssPayloads } from "./xss-payloads";
import { probeRendered, watchForScripts } from "./xss-probe";

type FixtureWindow = Window & { renderTexts(texts: string[], mentions?: unknown[]): HTMLElement };

describe("the message renderer in Chromium", () => {
  let fixture: Running;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    [fixture, browser] = await Promise.all([startRendererFixture(), launchBrowser()]);
    page = await browser.newPage();
    await watchForScripts(page);
    await page.goto(fixture.url);
    await page.waitForFunction(() => "renderTexts" in window);
  });
  afterAll(async () => {
    await browser?.close();
    await fixture?.stop();
  });

  it("the probe catches payloads that do run", async () => {
    // Proves the probe can fail: markup put into the page unsanitised is seen, by its handler,
    // its script link and its markup.
    await page.evaluate(() => {
      const div = document.createElement("div");
      div.className = "raw";
      div.innerHTML =
        "<img src=x onerror=__xss('img')><a href=\"javascript:__xss('link')\">x</a><b onmouseover=__xss('hover')>b</b>";
      document.body.append(div);
    });
    const result = await page.evaluate(probeRendered, ".raw");
    await page.evaluate(() => {
      document.querySelector(".raw")?.remove();
      (window as unknown as { __xssHits: unknown[] }).__xssHits.length = 0;
    });
    expect([...result.hits].sort()).toEqual(["hover", "img", "link"]);
    expect(result.findings).toEqual([
      "onerror on <img>",
      "href=\"javascript:__xss('link')\" on <a>",
      "onmouseover on <b>",
    ]);
  });

  it(`runs none of ${xssPayloads.length} injection payloads and keeps no script markup`, async () => {
    expect(xssPayloads.length).toBeGreaterThanOrEqual(30);
    const mentions = [
      {
        kind: "user",
        ref: "ada",
        id: "u1",
        label: '<img src=x onerror=__xss("label")>',
        found: true,
      },
    ];
    const texts: string[] = [...xssPayloads, "@user:ada and @ada"];
    await page.evaluate(([t, m]) => (window as unknown as FixtureWindow).renderTexts(t, m), [
      texts,
      mentions,
    ] as [string[], unknown[]]);
    const rendered = await page.locator("#root .md").count();
    expect(rendered).toBe(xssPayloads.length + 1);
    const result = await page.evaluate(probeRendered, "#root .md");
    expect(result.hits).toEqual([]);
    expect(result.findings).toEqual([]);
    expect(result.elements).toBeGreaterThan(xssPayloads.length);
    // Written HTML shows as text; references still work beside it.
    const shown = await page.locator("#root .md").allTextContents();
    expect(shown[0]).toContain("<script>__xss(1)</script>");
    expect(await page.locator('#root a[href="/app/p/p1/k/ABC-12"]').count()).toBe(1);
    expect(await page.locator("#root button.md-file").count()).toBeGreaterThanOrEqual(3);
  });
});
