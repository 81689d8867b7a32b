// Threads, reactions, pins and forwarding in offline mode: the local store answers and announces
// its changes itself; nothing leaves the device. Conversion is in convert.test.ts, over both modes.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { waitForChat } from "../messaging/support";
import { expectAccessible } from "../support/axe";
import { type OfflineJourney, startOfflineJourney } from "../support/offline-journey";
import { dragEdgeTo, mainChat, reaction, rowIn, send, threadPanel, tool, widthOf } from "./support";

describe("threads, reactions, pins and forwarding in offline mode", () => {
  let journey: OfflineJourney;
  let page: Page;
  let kitchen = "";
  let garden = "";
  const requests: string[] = [];

  beforeAll(async () => {
    journey = await startOfflineJourney();
    page = journey.page;
    page.setDefaultTimeout(15_000);
    page.on("request", (r) => {
      if (new URL(r.url()).pathname.startsWith("/api/")) requests.push(r.url());
    });
  });
  afterAll(async () => {
    await journey?.stop();
  });

  async function newProject(name: string): Promise<string> {
    await page.goto(`${journey.shell.url}/app`);
    await page.getByRole("button", { name: "New project" }).click();
    await page.getByLabel("Project name").fill(name);
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await page.waitForURL(/\/app\/p\/[0-9a-f-]{36}$/);
    await waitForChat(page);
    return new URL(page.url()).pathname.split("/")[3] ?? "";
  }

  it("sets up two local projects with a few messages", async () => {
    await page.goto(journey.shell.url);
    await page.getByRole("button", { name: "Work offline — this device only" }).click();
    await page.waitForURL(/\/app$/);
    garden = await newProject("Garden");
    kitchen = await newProject("Kitchen");
    for (const text of ["Plan the menu", "React here", "Pin me", "Forward me"]) {
      await send(mainChat(page), text);
      await rowIn(mainChat(page), text).waitFor();
    }
  });

  it("starts a thread, replies in the panel, and the chip follows the local announcements", async () => {
    await tool(rowIn(mainChat(page), "Plan the menu"), "Create thread");
    const dialog = page.getByRole("dialog", { name: "Create thread" });
    await dialog.getByPlaceholder("Thread title (optional)").fill("Menu");
    await expectAccessible(page, "create thread dialog");
    await dialog.getByRole("button", { name: "Create thread" }).click();
    const panel = threadPanel(page);
    await panel.getByText("Menu", { exact: true }).waitFor();
    const chip = rowIn(mainChat(page), "Plan the menu").locator(".thread-chip");
    await expect.poll(() => chip.textContent()).toBe("Menu· 0 replies");
    // The announcement line shows at once, without a reload.
    await mainChat(page).locator(".thread-event", { hasText: "started a thread:" }).waitFor();

    await send(panel, "Soup first");
    await rowIn(panel, "Soup first").waitFor();
    await expect.poll(() => chip.textContent()).toBe("Menu· 1 reply");
    await send(panel, "Then bread");
    await expect.poll(() => chip.textContent()).toBe("Menu· 2 replies");
    await expectAccessible(page, "chat with a thread open");
    // The parent keeps only its own messages.
    expect(await rowIn(mainChat(page), "Soup first").count()).toBe(0);
    await panel.getByRole("button", { name: "Close thread" }).click();
    await panel.waitFor({ state: "detached" });
  });

  it("reacts and un-reacts", async () => {
    const row = rowIn(mainChat(page), "React here");
    await tool(row, "React with ✅");
    await expect.poll(() => reaction(row, "✅").textContent()).toBe("✅ 1");
    expect(await reaction(row, "✅").getAttribute("aria-pressed")).toBe("true");
    expect(await reaction(row, "✅").getAttribute("title")).toBe("You");
    await tool(row, "React with 👀");
    await expect
      .poll(() => row.locator(".msg-reactions .reaction").allTextContents())
      .toEqual(["✅ 1", "👀 1"]);
    await reaction(row, "✅").click();
    await expect
      .poll(() => row.locator(".msg-reactions .reaction").allTextContents())
      .toEqual(["👀 1"]);
    await tool(row, "React with 👀");
    await expect.poll(() => row.locator(".msg-reactions").count()).toBe(0);
  });

  it("pins from the toolbar, jumps from the pinned list, and unpins there", async () => {
    const row = rowIn(mainChat(page), "Pin me");
    await tool(row, "Pin message", true);
    await row.getByText("Pinned", { exact: true }).waitFor();
    const toggle = page.getByRole("button", { name: "1 pinned" });
    await toggle.click();
    const entry = page.getByRole("list", { name: "Pinned messages" }).getByRole("listitem");
    expect(await entry.textContent()).toBe("YouPin me");
    await expectAccessible(page, "pinned messages open");
    await entry.getByText("Pin me").click();
    await expect.poll(() => row.getAttribute("class")).toContain("msg-highlighted");
    await entry.hover();
    await entry.getByRole("button", { name: "Unpin message" }).click();
    await toggle.waitFor({ state: "detached" });
    await row.getByText("Pinned", { exact: true }).waitFor({ state: "detached" });
  });

  it("forwards into the other project, where the copy names its origin", async () => {
    await tool(rowIn(mainChat(page), "Forward me"), "Forward", true);
    const dialog = page.getByRole("dialog", { name: "Forward message" });
    const target = dialog.getByRole("button", { name: /Garden/ });
    // The list arrives after the dialog opens: count once it is there.
    await target.waitFor();
    expect(await dialog.getByRole("listitem").count()).toBe(1);
    await expectAccessible(page, "forward dialog");
    await target.click();
    await target.getByText("Sent").waitFor();
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached" });

    await page.goto(`${journey.shell.url}/app/p/${garden}`);
    const copy = rowIn(mainChat(page), "Forward me");
    await copy.waitFor();
    expect(await copy.locator(".msg-forwarded").textContent()).toContain("Forwarded from You");
  });

  it("keeps the panel width after a reload; the announcement leads to all threads", async () => {
    await page.goto(`${journey.shell.url}/app/p/${kitchen}`);
    await waitForChat(page);
    const chip = rowIn(mainChat(page), "Plan the menu").locator(".thread-chip");
    await chip.click();
    const panel = threadPanel(page);
    await panel.getByText("2 replies", { exact: true }).waitFor();
    await dragEdgeTo(page, 800);
    expect(await widthOf(panel)).toBe(480);
    await dragEdgeTo(page, 1275);
    expect(await widthOf(panel)).toBe(260);
    await dragEdgeTo(page, 800);

    await page.reload();
    await waitForChat(page);
    await rowIn(mainChat(page), "Plan the menu").locator(".thread-chip").click();
    expect(await widthOf(threadPanel(page))).toBe(480);

    // Stored announcements show as one line after a reload.
    const line = mainChat(page).locator(".thread-event", { hasText: "started a thread:" });
    expect(await line.textContent()).toContain("Youstarted a thread:Menu·See all threads");
    await line.getByRole("button", { name: "See all threads" }).click();
    const list = page.getByRole("dialog", { name: "Threads" });
    const row = list.getByRole("button", { name: /Menu/ });
    expect(await row.textContent()).toMatch(
      /^Menu(just now|\dm ago)2 replies · You: Plan the menu$/,
    );
    await expectAccessible(page, "threads list dialog");
    await list.getByRole("button", { name: "Close" }).click();
    await list.waitFor({ state: "detached" });

    expect(journey.errors).toEqual([]);
    expect(requests).toEqual([]);
  });
});
