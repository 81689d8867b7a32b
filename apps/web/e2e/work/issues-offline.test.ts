// Issues in offline mode: the local store answers. Creating from the list with `c`, editing on
// the issue page, a label made on the spot, chips and saved views.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshot } from "../frame/support";
import { whenStored } from "../support/local-document";
import { type OfflineJourney, startOfflineJourney } from "../support/offline-journey";
import { addIssue, createAndEditIssue, filterAndSaveView, type Settle } from "./issues-support";

describe("issues in offline mode", () => {
  let journey: OfflineJourney;
  let page: Page;
  let projectUrl = "";

  beforeAll(async () => {
    journey = await startOfflineJourney();
    page = journey.page;
    page.setDefaultTimeout(15_000);
    await page.goto(journey.shell.url);
    await page.getByRole("button", { name: "Work offline — this device only" }).click();
    await page.waitForURL(/\/app$/);
    await page.getByRole("button", { name: "New project" }).click();
    await page.getByLabel("Project name").fill("Garden");
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.waitForURL(/\/app\/p\/[0-9a-f-]{36}$/);
    projectUrl = page.url();
    await whenStored<unknown[]>(page, "projects", (list) => list.length === 1);
  });
  afterAll(async () => {
    await journey?.stop();
  });

  // biome-ignore lint/suspicious/noExplicitAny: the stored records, read as the store keeps them
  type Stored = any[];
  const settle: Settle = async (step) => {
    if (step === "edited") {
      await whenStored<Stored>(
        page,
        "issues",
        ([issue]) => issue?.title === "Water the tomatoes" && issue.labels.length === 1,
      );
    } else if (step === "two issues") {
      await whenStored<Stored>(page, "issues", (list) => list.length === 2);
    } else {
      await whenStored<Record<string, Stored>>(page, "savedFilters", (lists) =>
        Object.values(lists).some((list) => list.length === 1),
      );
    }
  };

  it("creates an issue with c and edits it on its page", async () => {
    await createAndEditIssue(page, projectUrl, settle);
    await screenshot(page, "issue-offline");
  });

  it("filters by chip and saves a view", async () => {
    await addIssue(page, projectUrl, "Fix the fence");
    await filterAndSaveView(
      page,
      projectUrl,
      {
        all: ["Water the tomatoes", "Fix the fence"],
        open: ["Fix the fence"],
        done: ["Water the tomatoes"],
      },
      settle,
    );
    await screenshot(page, "issue-list-offline");
    expect(journey.errors).toEqual([]);
  });
});
