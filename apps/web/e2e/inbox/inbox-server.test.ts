// Reviews, the inbox, the sidebar badges and profiles against the stand-in server: seeded pending
// reviews answered from the project's reviews panel, a mention by a second person raising the
// badge and landing in the inbox, and a profile opened from an author's name.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { acmeTeam } from "../support/accounts";
import { expectAccessible } from "../support/axe";
import { type ServerJourney, startServerJourney } from "../support/server-journey";

const ADA = "ada-inbox-token";
const BOB = "bob-inbox-token";
const WEB = "5b2a9c4e-1f3d-4a6b-8c7d-9e0f1a2b3c4d";

const review = (title: string, extra: Record<string, unknown> = {}) => ({
  agent: { name: "Builder Bot" },
  title,
  summary: "Adds the **export** button.",
  files: [{ path: "src/export.ts", status: "added", additions: 10, patch: "+export" }],
  actions: [{ kind: "secret", label: "Set EXPORT_KEY" }],
  ...extra,
});

const seed = {
  ...acmeTeam({ ada: ADA, bob: BOB }),
  projects: [
    {
      id: WEB,
      workspace: "acme",
      name: "Website",
      key: "WEB",
      messages: [{ author: "bob@example.com", body: "Morning all" }],
      reviews: [review("Add the export button"), review("Rename the footer")],
    },
  ],
};

describe("reviews, the inbox and profiles against a server", () => {
  let journey: ServerJourney;
  let page: Page;

  beforeAll(async () => {
    journey = await startServerJourney(seed);
    page = await journey.newPage(ADA);
    page.setDefaultTimeout(15_000);
  });
  afterAll(async () => {
    await journey?.stop();
  });

  const sidebarRow = () => page.locator(".project-row", { hasText: "Website" });
  const card = (title: string) =>
    page.locator(".reviews-list").getByRole("article", { name: title });

  it("answers seeded reviews from the reviews panel, the badge following", async () => {
    await page.goto(`${journey.shell.url}/app/p/${WEB}?view=reviews`);
    const amber = sidebarRow().locator(".count-badge-reviews");
    await expect.poll(() => amber.textContent()).toBe("2");
    expect(await amber.getAttribute("title")).toBe("2 agent review(s) awaiting a verdict");
    await page.getByText("2 awaiting").waitFor();

    const first = card("Add the export button");
    await first.getByText("+10 -0 across 1 file").waitFor();
    await expectAccessible(page, "reviews panel");
    await first.getByRole("button", { name: "Diff" }).click();
    await first.getByText("+export").waitFor();
    await first.getByRole("button", { name: "Approve" }).click();
    await first.getByText("Approved", { exact: true }).waitFor();
    await first.getByText("Ada Lovelace approved").waitFor();
    await expect.poll(() => amber.textContent()).toBe("1");

    const second = card("Rename the footer");
    const request = second.getByRole("button", { name: "Request changes" });
    expect(await request.isDisabled()).toBe(true);
    await second.getByRole("textbox", { name: "Feedback for the agent" }).fill("Keep the old name");
    expect(await request.isDisabled()).toBe(false);
    await request.click();
    await second.getByText("Changes requested", { exact: true }).waitFor();
    await second.getByText("Keep the old name").waitFor();
    await amber.waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Approved" }).click();
    await card("Rename the footer").waitFor({ state: "detached" });
    await card("Add the export button").waitFor();
    expect(await page.locator(".reviews-list").getByRole("article").count()).toBe(1);
    await page.getByRole("button", { name: "Superseded" }).click();
    await page.getByText("Nothing in this state").waitFor();
  });

  it("shows a review an agent submits at once in the inbox and the sidebar", async () => {
    await page.goto(`${journey.shell.url}/app/inbox`);
    await page.getByRole("heading", { name: "Inbox" }).waitFor();
    await page.getByText("No mentions yet — someone will say your name eventually").waitFor();
    await journey.call(BOB, "POST", "/api/agent/reviews", {
      project_id: WEB,
      ...review("Tidy the header"),
    });
    const row = page.getByRole("link", { name: /Tidy the header/ });
    await row.waitFor();
    expect(await row.textContent()).toContain("Builder Bot · Website WEB");
    expect(await sidebarRow().locator(".count-badge-reviews").textContent()).toBe("1");
    await expectAccessible(page, "inbox with a review");
    await row.click();
    await page.waitForURL(/tab=reviews/);
    await card("Tidy the header").waitFor();
  });

  it("raises the unread badge for a mention and marks it read when followed", async () => {
    await page.goto(`${journey.shell.url}/app/inbox`);
    await page.getByRole("heading", { name: "Inbox" }).waitFor();
    // Ada read the project's chat before; nothing is unread until Bob writes.
    const unread = sidebarRow().locator(".count-badge-unread");
    await sidebarRow().waitFor();
    expect(await unread.count()).toBe(0);
    const chat = await journey.call(BOB, "GET", `/api/projects/${WEB}/conversation`);
    const posted = await journey.call(BOB, "POST", `/api/conversations/${chat.id}/messages`, {
      body: "Could you look at this, @user:ada-lovelace?",
    });

    await expect.poll(() => unread.textContent()).toBe("1");
    const mention = page.getByRole("link", { name: /Bob Stone/ });
    await mention.waitFor();
    expect(await mention.getAttribute("class")).not.toContain("inbox-row-read");
    await mention.getByRole("img", { name: "Unread" }).waitFor();
    expect(await mention.getAttribute("href")).toBe(`/app/p/${WEB}?msg=${posted.id}`);

    await mention.click();
    await page.waitForURL(new RegExp(`msg=${posted.id}`));
    await page.locator(`#msg-${posted.id}`).waitFor();
    await expect.poll(() => unread.count()).toBe(0);

    await page.goto(`${journey.shell.url}/app/inbox`);
    const read = page.getByRole("link", { name: /Bob Stone/ });
    await expect.poll(() => read.getAttribute("class")).toContain("inbox-row-read");
    await expectAccessible(page, "inbox with a read mention");
  });

  it("opens a profile from a message author's name", async () => {
    await page.goto(`${journey.shell.url}/app/p/${WEB}`);
    await page.getByRole("link", { name: "Bob Stone" }).first().click();
    await page.waitForURL(/\/app\/u\/[0-9a-f-]{36}$/);
    await page.getByRole("heading", { name: "Bob Stone", exact: true }).waitFor();
    await page.getByText(/Member since .* · 2 messages · 0 issues touched/).waitFor();
    await page.getByText("No assigned issues in shared workspaces").waitFor();
    await page.getByText("Could you look at this, @user:ada-lovelace?").waitFor();
    await expectAccessible(page, "profile");
    expect(journey.errors).toEqual([]);
  });
});
