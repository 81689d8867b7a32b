// The outbound webhooks block in offline mode: no subscriptions and an empty catalog, so only the
// "* (all events)" toggle is offered, and subscribing says it needs a server.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { whenStored } from "../support/local-document";
import { type OfflineJourney, startOfflineJourney } from "../support/offline-journey";

describe("outbound webhooks in offline mode", () => {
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

  it("offers only all events and refuses to subscribe without a server", async () => {
    await journey.enter();
    await journey.newProject("Hooks");
    // The new project is on disk before the page loads again.
    await whenStored<unknown[]>(page, "projects", (list) => list.length === 1);
    await page.goto(`${page.url()}?view=settings`);

    const block = page.getByRole("region", { name: "Outbound webhooks" });
    await block.getByText("No subscriptions — add a URL and pick events below.").waitFor();
    const picker = block.getByRole("group", { name: "Events" });
    expect(await picker.getByRole("button").allTextContents()).toEqual(["* (all events)"]);
    expect(await block.getByLabel("Webhook address").inputValue()).toBe(`${journey.shell.url}/`);

    await block.getByRole("button", { name: "Subscribe" }).click();
    await block
      .getByText('"createWebhook" needs a server — not available on this device')
      .waitFor();
    expect(journey.errors).toEqual([]);
  });
});
