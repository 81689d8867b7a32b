// Offline mode keeps every view current as a server would: the local store announces its own
// changes on the bus, so the project sidebar shows a new todo or issue without being reopened.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { waitForChat } from "../messaging/support";
import { type OfflineJourney, startOfflineJourney } from "../support/offline-journey";
import { mainChat, rowIn, send, tool } from "../threads/support";

describe("views stay current in offline mode", () => {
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

  const sidebar = () => page.getByRole("complementary", { name: "Project sidebar" });

  it("shows a todo added with /todo in the sidebar at once", async () => {
    await page.goto(journey.shell.url);
    await page.getByRole("button", { name: "Work offline — this device only" }).click();
    await page.waitForURL(/\/app$/);
    await page.getByRole("button", { name: "New project" }).click();
    await page.getByLabel("Project name").fill("Workbench");
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.waitForURL(/\/app\/p\/[0-9a-f-]{36}$/);
    await waitForChat(page);
    await sidebar().getByText("Nothing tracked yet.").waitFor();

    await send(mainChat(page), "/todo Write the checklist");
    await sidebar().getByRole("checkbox", { name: "Mark done" }).waitFor();
    await sidebar().getByText("Write the checklist", { exact: true }).waitFor();
    expect(await sidebar().getByText("Nothing tracked yet.").count()).toBe(0);
    expect(journey.errors).toEqual([]);
  });

  it("lists an issue made from a message among the sidebar's open issues", async () => {
    await send(mainChat(page), "Fix the oven");
    await rowIn(mainChat(page), "Fix the oven").waitFor();
    await sidebar().getByText("Nothing open. Nice.").waitFor();
    // Converting lands on the page; back on the project its sidebar lists the issue.
    await tool(rowIn(mainChat(page), "Fix the oven"), "Convert to issue");
    const dialog = page.getByRole("dialog", { name: "Convert to issue" });
    await dialog.getByRole("button", { name: "Create issue" }).click();
    await page.waitForURL(/\/i\/[0-9a-f-]{36}$/);
    await page.goBack();
    await sidebar()
      .getByRole("region", { name: "Open issues" })
      .getByText("Fix the oven")
      .waitFor();
    expect(journey.errors).toEqual([]);
  });
});
