// Converting a chat message to an issue, in both modes: the dialog takes the message as the
// title, offers no GitHub choice where no repository is linked, and lands on the new issue's page.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { waitForChat } from "../messaging/support";
import { expectAccessible } from "../support/axe";
import { MODES, type ModeJourney, startModeJourney } from "../support/modes";
import { mainChat, rowIn, send, tool } from "./support";

describe.each(MODES)("converting a message to an issue, %s", (mode) => {
  let journey: ModeJourney;
  let page: Page;

  beforeAll(async () => {
    journey = await startModeJourney(mode);
    page = journey.page;
    page.setDefaultTimeout(15_000);
  });
  afterAll(async () => {
    await journey?.stop();
  });

  it("converts a message to an issue and lands on its page", async () => {
    await journey.enter();
    const kitchen = await journey.newProject("Kitchen");
    await waitForChat(page);
    await send(mainChat(page), "Fix the oven");
    const row = rowIn(mainChat(page), "Fix the oven");
    await row.waitFor();

    await tool(row, "Convert to issue");
    const dialog = page.getByRole("dialog", { name: "Convert to issue" });
    const title = dialog.getByPlaceholder("Issue title");
    expect(await title.inputValue()).toBe("Fix the oven");
    // Neither the device nor the stand-in server links repositories: no GitHub choice.
    expect(await dialog.getByLabel("Also open on GitHub").count()).toBe(0);
    await title.fill("Oven door sticks");
    await expectAccessible(page, "convert dialog");
    await dialog.getByRole("button", { name: "Create issue" }).click();
    await page.waitForURL(new RegExp(`/app/p/${kitchen}/i/[0-9a-f-]{36}$`));
    await page.getByRole("heading", { name: "Oven door sticks" }).waitFor();
    const key = (await journey.storedProject(kitchen)).key as string;
    expect(await page.locator(".issue-key").textContent()).toBe(`${key}-1`);
    await expectAccessible(page, "issue page");
    expect(journey.errors).toEqual([]);
  });
});
