// A journey in offline mode: tovra-serve serving the offline bundle and Chromium, with one page
// in a desktop-sized context whose uncaught errors are kept.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { newContext } from "./accounts";
import { launchBrowser, type Shell, startShell } from "./harness";

export interface OfflineJourney {
  shell: Shell;
  browser: Browser;
  context: BrowserContext;
  page: Page;
  /** Uncaught errors of `page`. */
  errors: string[];
  stop(): Promise<void>;
}

export async function startOfflineJourney(): Promise<OfflineJourney> {
  const [shell, browser] = await Promise.all([startShell(), launchBrowser()]);
  const stopPrograms = async () => {
    await browser.close();
    await shell.stop();
  };
  let context: BrowserContext;
  let page: Page;
  try {
    context = await newContext(browser);
    page = await context.newPage();
  } catch (error) {
    await stopPrograms();
    throw error;
  }
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  return {
    shell,
    browser,
    context,
    page,
    errors,
    async stop() {
      await context.close();
      await stopPrograms();
    },
  };
}
