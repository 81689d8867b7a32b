// A full page load at once after a change offline: the leaving page's last write must be on disk
// before the new page reads, whatever state its writer was in (the worker still starting, a write
// handed over in parts). Repeated, because the loss showed only in some runs.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { storedDocument, whenStored } from "../support/local-document";
import { type OfflineJourney, startOfflineJourney } from "../support/offline-journey";

describe("loading the page again right after a change, offline", () => {
  let journey: OfflineJourney;
  let page: Page;

  beforeAll(async () => {
    journey = await startOfflineJourney();
    page = journey.page;
    page.setDefaultTimeout(15_000);
  });
  afterAll(async () => {
    await journey?.stop();
  });

  it("shows each new project's settings when the page loads at once after creating it", async () => {
    await journey.enter();
    const names: string[] = [];
    const create = async (name: string) => {
      names.push(name);
      await page.getByRole("button", { name: "New project" }).click();
      await page.getByLabel("Project name").fill(name);
      await page.getByRole("button", { name: "Create", exact: true }).click();
      await page.waitForURL(/\/app\/p\/[0-9a-f-]{36}$/);
    };
    for (let round = 1; round <= 6; round++) {
      // Each round on a freshly loaded page. On odd rounds the change is the page's first, made
      // while its writer is still starting; on even ones the writer is running by then.
      await page.goto(`${journey.shell.url}/app`);
      if (round % 2 === 0) {
        await create(`Before ${round}`);
        await whenStored<unknown[]>(page, "projects", (list) => list.length === names.length);
      }
      const last = `Round ${round}`;
      await create(last);
      await page.goto(`${page.url()}?view=settings`);

      const nameField = page.getByRole("region", { name: "Project" }).getByLabel("Name");
      await nameField.waitFor();
      expect(await nameField.inputValue()).toBe(last);
      const stored = await storedDocument<{ name: string }[]>(page, "projects");
      expect(stored.map((p) => p.name)).toEqual(names);
    }
    expect(journey.errors).toEqual([]);
  });
});
