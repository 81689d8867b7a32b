// The project chat in offline mode: the local store answers, nothing leaves the device. Sending,
// replying, editing, deleting and clearing. A long history is in paging.test.ts, over both modes.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { expectAccessible } from "../support/axe";
import { whenStored } from "../support/local-document";
import { type OfflineJourney, startOfflineJourney } from "../support/offline-journey";
import { rowWith } from "./support";

describe("the project chat in offline mode", () => {
  let journey: OfflineJourney;
  let page: Page;

  beforeAll(async () => {
    journey = await startOfflineJourney();
    page = journey.page;
  });
  afterAll(async () => {
    await journey?.stop();
  });

  async function send(text: string) {
    const box = page.getByLabel("Message", { exact: true });
    await box.fill(text);
    await box.press("Enter");
  }

  it("opens an empty chat for a new project", async () => {
    await page.goto(journey.shell.url);
    await page.getByRole("button", { name: "Work offline — this device only" }).click();
    await page.waitForURL(/\/app$/);
    await page.getByRole("button", { name: "New project" }).click();
    await page.getByLabel("Project name").fill("Kitchen");
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.waitForURL(/\/app\/p\/[0-9a-f-]{36}$/);
    await page.getByText("No messages yet").waitFor();
  });

  it("sends, groups and replies", async () => {
    await send("First local words");
    await rowWith(page, "First local words").waitFor();
    await send("Second, grouped");
    await rowWith(page, "Second, grouped").waitFor();
    expect(await rowWith(page, "First local words").getAttribute("class")).toContain("msg-first");
    expect(await rowWith(page, "Second, grouped").getAttribute("class")).toContain("msg-grouped");
    expect(await page.locator(".day-divider").allTextContents()).toEqual(["Today"]);

    const first = rowWith(page, "First local words");
    await first.hover();
    await first.getByRole("button", { name: "Reply" }).click();
    await send("Replying locally");
    const reply = rowWith(page, "Replying locally");
    await reply.waitFor();
    expect(await reply.getAttribute("class")).toContain("msg-first");
    expect(await reply.locator(".reply-quote").textContent()).toContain("First local words");
    // Sent messages show once, without waiting for anything else.
    expect(await page.locator(".msg-row").count()).toBe(3);
  });

  it("edits and deletes own messages", async () => {
    const second = rowWith(page, "Second, grouped");
    await second.hover();
    await second.getByRole("button", { name: "Edit" }).click();
    const box = page.getByLabel("Edit message");
    await box.press("Escape");
    await box.waitFor({ state: "detached" });

    await second.hover();
    await second.getByRole("button", { name: "Edit" }).click();
    await box.fill("Second, edited");
    await box.press("Enter");
    const edited = rowWith(page, "Second, edited");
    await edited.getByText("(edited)").waitFor();

    const first = rowWith(page, "First local words");
    await first.hover();
    await first.getByRole("button", { name: "Delete message" }).click();
    const dialog = page.getByRole("alertdialog");
    await expectAccessible(page, "delete dialog");
    await dialog.getByRole("button", { name: "Delete" }).click();
    await dialog.waitFor({ state: "detached" });
    await rowWith(page, "Replying locally").getByText("Original message was deleted").waitFor();

    // Kept across a reload.
    await page.reload();
    await rowWith(page, "Second, edited").waitFor();
    expect(await rowWith(page, "First local words").count()).toBe(0);
    await rowWith(page, "Replying locally").getByText("Original message was deleted").waitFor();
  });

  it("clears the chat", async () => {
    await send("/clear");
    const dialog = page.getByRole("alertdialog");
    await dialog
      .getByText(
        "Every message in this channel will be removed for everyone — including pinned and agent-posted ones. This cannot be undone.",
      )
      .waitFor();
    await dialog.getByRole("button", { name: "Clear everything" }).click();
    await page.getByText("No messages yet").waitFor();
    // The clearing reaches the database a moment after the list empties.
    await whenStored<unknown[]>(page, "messages", (messages) => messages.length === 0);
    await page.reload();
    await page.getByText("No messages yet").waitFor();
    expect(journey.errors).toEqual([]);
  });
});
