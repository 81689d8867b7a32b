// The inbox and the profile page in offline mode: nothing to show, and a profile needs a server.
import { afterAll, beforeAll, describe, it } from "vitest";
import { expectAccessible } from "../support/axe";
import { type OfflineJourney, startOfflineJourney } from "../support/offline-journey";

describe("the inbox in offline mode", () => {
  let journey: OfflineJourney;

  beforeAll(async () => {
    journey = await startOfflineJourney();
    journey.page.setDefaultTimeout(15_000);
  });
  afterAll(async () => {
    await journey?.stop();
  });

  it("shows an empty inbox and the profile's failure text", async () => {
    const { page } = journey;
    await page.goto(journey.shell.url);
    await page.getByRole("button", { name: "Work offline — this device only" }).click();
    await page.waitForURL(/\/app$/);
    await page.getByRole("link", { name: "Inbox" }).click();
    await page.getByText("No mentions yet — someone will say your name eventually").waitFor();
    await page
      .getByRole("heading", { name: "Awaiting your verdict" })
      .waitFor({ state: "detached" });
    await page.goto(`${journey.shell.url}/app/u/00000000-0000-4000-8000-000000000000`);
    await page.getByText("Could not load this user — you may share no workspaces.").waitFor();
    await expectAccessible(page, "profile that cannot load");
  });
});
