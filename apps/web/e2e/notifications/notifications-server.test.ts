// In-app notifications against the stand-in server, in Chromium with the notification permission
// granted: switched on in the settings, a mention by a second person is announced, and a
// category unchecked there stays unchecked after a reload and silences its notifications.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { acmeTeam } from "../support/accounts";
import { expectAccessible } from "../support/axe";
import { type ServerJourney, startServerJourney } from "../support/server-journey";

const ADA = "ada-notify-token";
const BOB = "bob-notify-token";
const WEB = "9d8c7b6a-5f4e-4d3c-8b2a-1a0b9c8d7e6f";
const ADA_MESSAGE = "0f1e2d3c-4b5a-4968-8776-655443322110";

const seed = {
  ...acmeTeam({ ada: ADA, bob: BOB }),
  projects: [
    {
      id: WEB,
      workspace: "acme",
      name: "Website",
      key: "WEB",
      messages: [{ id: ADA_MESSAGE, author: "ada@example.com", body: "Shipping today" }],
    },
  ],
};

// Records every notification the page makes, then lets the browser show it as usual.
function recordNotifications() {
  const shown: { title: string; body: string }[] = [];
  (window as unknown as { shownNotifications: typeof shown }).shownNotifications = shown;
  const Real = window.Notification;
  class Recorded extends Real {
    constructor(title: string, options?: NotificationOptions) {
      super(title, options);
      shown.push({ title, body: options?.body ?? "" });
    }
  }
  window.Notification = Recorded as typeof Notification;
}

describe("in-app notifications against a server", () => {
  let journey: ServerJourney;
  let page: Page;
  let chat = "";

  beforeAll(async () => {
    journey = await startServerJourney(seed);
    const context = await journey.newContext(ADA);
    await context.grantPermissions(["notifications"], { origin: journey.shell.url });
    await context.addInitScript(recordNotifications);
    page = await context.newPage();
    page.on("pageerror", (error) => journey.errors.push(error.message));
    page.setDefaultTimeout(15_000);
    chat = (await journey.call(BOB, "GET", `/api/projects/${WEB}/conversation`)).id;
  });
  afterAll(async () => {
    await journey?.stop();
  });

  const shown = () =>
    page.evaluate(
      () => (window as unknown as { shownNotifications: unknown[] }).shownNotifications,
    );
  const post = (body: string, parentId?: string) =>
    journey.call(BOB, "POST", `/api/conversations/${chat}/messages`, {
      body,
      parent_id: parentId,
    });
  const box = (label: string) => page.getByRole("checkbox", { name: label });

  it("switches notifications on and announces a mention", async () => {
    await page.goto(`${journey.shell.url}/app/settings`);
    await page.getByText("@mentions and replies, while the app is running").waitFor();
    await page.getByRole("button", { name: "Enable notifications" }).click();
    await page.getByRole("button", { name: "Disable notifications" }).waitFor();
    await page.getByText("Notify me about").waitFor();
    await expectAccessible(page, "settings with notifications on");
    await expect.poll(shown).toEqual([{ title: "Tovra", body: "Notifications are on" }]);

    await post("Could you check the header, @user:ada-lovelace?");
    await expect.poll(shown).toContainEqual({
      title: "Bob Stone mentioned you",
      body: "Could you check the header, @user:ada-lovelace?",
    });
  });

  it("keeps an unchecked category after a reload and stops its notifications", async () => {
    await post("Nice one", ADA_MESSAGE);
    await expect
      .poll(shown)
      .toContainEqual({ title: "Bob Stone replied to you", body: "Nice one" });

    await box("Replies to your messages").uncheck();
    await page.reload();
    await page.getByRole("button", { name: "Disable notifications" }).waitFor();
    expect(await box("Replies to your messages").isChecked()).toBe(false);
    expect(await box("@mentions — someone needs you specifically").isChecked()).toBe(true);
    expect(await box("Review requests from agents").isChecked()).toBe(true);
    expect(await box("Todo list changes").isChecked()).toBe(false);

    await post("Second reply", ADA_MESSAGE);
    await post("And now, @user:ada-lovelace");
    await expect.poll(shown).toContainEqual({
      title: "Bob Stone mentioned you",
      body: "And now, @user:ada-lovelace",
    });
    const titles = ((await shown()) as { title: string }[]).map((n) => n.title);
    expect(titles).not.toContain("Bob Stone replied to you");
    expect(journey.errors).toEqual([]);
  });

  it("offers push with the server's ephemeral keys", async () => {
    await page.getByText("Background push — alerts when the app is closed").waitFor();
    expect(await page.getByRole("button", { name: "Enable push" }).isDisabled()).toBe(false);
  });
});
