// The injection payloads as chat messages: posted to the stand-in server and shown in the project
// chat (server mode), and typed into the composer and sent (offline mode). No payload may run.
import { randomUUID } from "node:crypto";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  launchBrowser,
  type Running,
  type Shell,
  startDevserver,
  startShell,
} from "../support/harness";
import { waitForComposer } from "./support";
import { xssPayloads } from "./xss-payloads";
import { probeRendered, watchForScripts } from "./xss-probe";

const TOKEN = "xss-chat-token";

async function newContext(browser: Browser): Promise<BrowserContext> {
  return browser.newContext({ viewport: { width: 1280, height: 800 } });
}

async function expectNothingRan(page: Page) {
  await expect.poll(() => page.locator(".msg-row .msg-body").count()).toBe(xssPayloads.length);
  const result = await page.evaluate(probeRendered, ".msg-row .msg-body");
  expect(result.hits).toEqual([]);
  expect(result.findings).toEqual([]);
  expect(result.elements).toBeGreaterThan(xssPayloads.length);
}

describe("injection payloads in the chat", () => {
  let browser: Browser;
  const stops: (() => Promise<void>)[] = [];

  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    for (const stop of stops.reverse()) await stop();
    await browser?.close();
  });

  it("run none of them from the server's messages", async () => {
    const projectId = randomUUID();
    const devserver: Running = await startDevserver({
      seed: {
        users: [{ name: "Eve", email: "eve@example.com", password: "secret", token: TOKEN }],
        workspaces: [
          { name: "Acme", slug: "acme", members: [{ email: "eve@example.com", role: "owner" }] },
        ],
        projects: [
          {
            id: projectId,
            workspace: "acme",
            name: "Payloads",
            key: "PAY",
            messages: xssPayloads.map((body) => ({ author: "eve@example.com", body })),
          },
        ],
      },
    });
    stops.push(() => devserver.stop());
    const shell: Shell = await startShell({ serverUrl: devserver.url });
    stops.push(() => shell.stop());
    const context = await newContext(browser);
    stops.push(() => context.close());
    await context.addInitScript((t) => localStorage.setItem("tovra.token", t), TOKEN);
    const page = await context.newPage();
    await watchForScripts(page);
    await page.goto(`${shell.url}/app/p/${projectId}`);
    await waitForComposer(page);
    await expectNothingRan(page);
  });

  it("run none of them when typed into the composer in offline mode", async () => {
    const shell: Shell = await startShell({ offline: true });
    stops.push(() => shell.stop());
    const context = await newContext(browser);
    stops.push(() => context.close());
    await context.addInitScript(() => localStorage.setItem("tovra.local", "1"));
    const page = await context.newPage();
    await watchForScripts(page);
    await page.goto(`${shell.url}/app`);
    await page.getByRole("button", { name: "New project" }).click();
    await page.getByLabel("Project name").fill("Payloads");
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.waitForURL(/\/app\/p\/[0-9a-f-]{36}$/);
    await waitForComposer(page);
    const box = page.getByRole("textbox", { name: "Message", exact: true });
    for (const [i, payload] of xssPayloads.entries()) {
      await box.fill(payload);
      await box.press("Enter");
      await expect.poll(() => page.locator(".msg-row .msg-body").count()).toBe(i + 1);
    }
    await expectNothingRan(page);
    // And again from the stored document after a reload.
    await page.reload();
    await waitForComposer(page);
    await expectNothingRan(page);
  });
});
