// The accessibility check on the screens the feature journeys do not visit: the sign-in pages a
// visitor meets, the desktop sign-in approval, and the signed-in pages beside the project chat,
// against a server and in offline mode.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, it } from "vitest";
import { acmeTeam } from "../support/accounts";
import { expectAccessible } from "../support/axe";
import { type OfflineJourney, startOfflineJourney } from "../support/offline-journey";
import { type ServerJourney, startServerJourney } from "../support/server-journey";

const ADA = "ada-a11y-token";
const BOB = "bob-a11y-token";
const WEB = "5b0c1d2e-3f40-4a5b-8c6d-7e8f9a0b1c01";

const seed = {
  ...acmeTeam({ ada: ADA, bob: BOB }),
  projects: [
    {
      id: WEB,
      workspace: "acme",
      name: "Website",
      key: "WEB",
      messages: [
        {
          author: "bob@example.com",
          body: "Hello from Bob, see [the docs](https://example.com/docs)",
        },
      ],
      issues: [{ title: "Fix the header", status: "in_progress", assignee: "bob@example.com" }],
    },
  ],
};

/** Opens `path` and waits for the level-one heading `heading` before the check. */
async function visit(page: Page, base: string, path: string, heading: string | RegExp) {
  await page.goto(base + path);
  await page.getByRole("heading", { level: 1, name: heading }).waitFor();
  await expectAccessible(page, path);
}

describe("accessibility of the screens against a server", () => {
  let journey: ServerJourney;

  beforeAll(async () => {
    journey = await startServerJourney(seed);
  });
  afterAll(async () => {
    await journey?.stop();
  });

  it("passes on the pages a signed-out visitor meets", async () => {
    const page = await (await journey.newContext("")).newPage();
    page.setDefaultTimeout(15_000);
    const base = journey.shell.url;
    await visit(page, base, "/login", "Sign in");
    await visit(page, base, "/register", "Create your account");
    await visit(page, base, "/forgot", /password/i);
    await visit(page, base, "/reset?token=not-a-real-token", /password/i);
  });

  it("passes on the signed-in pages beside the project chat", async () => {
    const page = await journey.newPage(ADA);
    page.setDefaultTimeout(15_000);
    const base = journey.shell.url;
    await visit(page, base, "/app", "Projects");
    await visit(page, base, "/app/settings", "Settings");
    await visit(page, base, "/app/inbox", /Inbox/);
    await visit(page, base, `/app/p/${WEB}`, "Website");
    await visit(page, base, "/connect?code=0123456789abcdef", "Connect the desktop app?");
  });
});

describe("accessibility of the screens in offline mode", () => {
  let journey: OfflineJourney;

  beforeAll(async () => {
    journey = await startOfflineJourney();
    journey.page.setDefaultTimeout(15_000);
  });
  afterAll(async () => {
    await journey?.stop();
  });

  it("passes on the signed-in pages of local mode", async () => {
    const { page } = journey;
    const base = journey.shell.url;
    await page.goto(base);
    await page.getByRole("button", { name: "Work offline — this device only" }).click();
    await page.waitForURL(/\/app$/);
    await visit(page, base, "/app", "Projects");
    await visit(page, base, "/app/settings", "Settings");
    await visit(page, base, "/app/inbox", /Inbox/);
  });
});
