// A journey in server mode: the stand-in server with a seed, tovra-serve in front of it and
// Chromium, with signed-in browser contexts and direct calls to the server's REST interface.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { newContext } from "./accounts";
import { launchBrowser, type Running, type Shell, startDevserver, startShell } from "./harness";

export interface ServerJourney {
  devserver: Running;
  shell: Shell;
  browser: Browser;
  /** Uncaught errors of every page opened with `newPage`. */
  errors: string[];
  /** A new context signed in with `token`; `stop` closes it. */
  newContext(token: string): Promise<BrowserContext>;
  /** A page in a new context signed in with `token`, its uncaught errors kept in `errors`. */
  newPage(token: string): Promise<Page>;
  /** Calls the stand-in server directly as the owner of `token`; a failed call throws. */
  // biome-ignore lint/suspicious/noExplicitAny: answers are read as the server sends them
  call(token: string, method: string, path: string, body?: unknown): Promise<any>;
  stop(): Promise<void>;
}

export async function startServerJourney(seed: unknown): Promise<ServerJourney> {
  const devserver = await startDevserver({ seed });
  let shell: Shell;
  let browser: Browser;
  try {
    [shell, browser] = await Promise.all([
      startShell({ serverUrl: devserver.url }),
      launchBrowser(),
    ]);
  } catch (error) {
    await devserver.stop();
    throw error;
  }
  const contexts: BrowserContext[] = [];
  const errors: string[] = [];

  const journey: ServerJourney = {
    devserver,
    shell,
    browser,
    errors,
    async newContext(token) {
      const context = await newContext(browser, token);
      contexts.push(context);
      return context;
    },
    async newPage(token) {
      const page = await (await journey.newContext(token)).newPage();
      page.on("pageerror", (error) => errors.push(error.message));
      return page;
    },
    async call(token, method, path, body) {
      const res = await fetch(devserver.url + path, {
        method,
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${await res.text()}`);
      return res.status === 204 ? undefined : res.json();
    },
    async stop() {
      for (const context of contexts) await context.close();
      await browser.close();
      await shell.stop();
      await devserver.stop();
    },
  };
  return journey;
}
