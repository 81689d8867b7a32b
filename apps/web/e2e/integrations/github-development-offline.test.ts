// The development view in offline mode: the local store answers no repositories and no app, so
// the view shows the connect box for a workspace without the app, and the issue page no push.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { expectAccessible } from "../support/axe";
import { type OfflineJourney, startOfflineJourney } from "../support/offline-journey";

describe("the development view in offline mode", () => {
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

  it("shows the connect box's texts for a workspace without the app", async () => {
    await journey.enter();
    await journey.newProject("Workbench");

    await page.goto(`${page.url()}?view=development`);
    const box = page.locator(".side-panel").getByRole("region", { name: "Connect a repository" });
    await box
      .getByText(
        "No repositories available. Install the Tovra GitHub App on the repositories you want to connect.",
      )
      .waitFor();
    await box
      .getByText("A workspace admin must first register the GitHub App in workspace settings.")
      .waitFor();
    expect(await box.getByRole("link").count()).toBe(0);
    expect(await box.getByRole("button").count()).toBe(0);
    await expectAccessible(page, "development view, offline");
    expect(journey.errors).toEqual([]);
  });
});
