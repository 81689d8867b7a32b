// The settings page and the project search against a server: tovra-serve in front of one stand-in
// server, and a second stand-in server on another port to save, see in the sidebar and switch to.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshot } from "../frame/support";
import { acmeTeam } from "../support/accounts";
import { expectAccessible } from "../support/axe";
import { type Running, startDevserver } from "../support/harness";
import { type ServerJourney, startServerJourney } from "../support/server-journey";

const ADA = "ada-settings-token";
const BOB = "bob-settings-token";
const WEB = "5b0c8f3e-1a2d-4c6e-8f90-a1b2c3d4e5f6";

const seed = {
  ...acmeTeam({ ada: ADA, bob: BOB }),
  projects: [
    {
      id: WEB,
      workspace: "acme",
      name: "Website",
      key: "WEB",
      messages: [
        { author: "bob@example.com", body: "The header looks off on phones" },
        { author: "ada@example.com", body: "Lunch at noon" },
      ],
      issues: [{ title: "Fix the header" }, { title: "Ship the footer" }],
    },
    {
      workspace: "acme",
      name: "Docs",
      key: "DOC",
      messages: [{ author: "ada@example.com", body: "The header of the docs" }],
      issues: [{ title: "Document the header" }],
    },
  ],
};

// The second server: Ada has an account there too, with a project of its own.
const secondSeed = {
  users: [{ name: "Ada Two", email: "ada@example.com", password: "secret-two" }],
  workspaces: [
    { name: "Moon", slug: "moon", members: [{ email: "ada@example.com", role: "owner" }] },
  ],
  projects: [{ workspace: "moon", name: "Moon base", key: "MOON" }],
};

describe("the settings page against a server", () => {
  let journey: ServerJourney;
  let second: Running;
  let page: Page;

  beforeAll(async () => {
    [journey, second] = await Promise.all([
      startServerJourney(seed),
      startDevserver({ seed: secondSeed }),
    ]);
    // Signed in through the page rather than a stored token, so that switching servers is not
    // undone by a token written at every load.
    page = await (await journey.newContext("")).newPage();
    page.on("pageerror", (error) => journey.errors.push(error.message));
    page.setDefaultTimeout(15_000);
    await page.goto(`${journey.shell.url}/login`);
    await page.getByLabel("Email").fill("ada@example.com");
    await page.getByLabel("Password").fill("secret-ada");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.waitForURL(/\/app$/);
  });
  afterAll(async () => {
    await journey?.stop();
    await second?.stop();
  });

  const section = (name: string) => page.getByRole("region", { name });
  const settings = () => page.goto(`${journey.shell.url}/app/settings`);
  const savedRow = (address: string) =>
    section("Connection").getByRole("listitem").filter({ hasText: address });

  async function addServer(address: string, password: string) {
    const connection = section("Connection");
    await connection.getByRole("button", { name: "Add server" }).click();
    const form = connection.getByRole("form", { name: "Add server" });
    await form.getByLabel("Server URL").fill(address);
    await form.getByLabel("Account email").fill("ada@example.com");
    await form.getByLabel("Account password").fill(password);
    await form.getByRole("button", { name: "Save connection" }).click();
    await savedRow(address).waitFor();
  }

  it("shows every section in order for the owner of a workspace", async () => {
    await settings();
    await page.getByRole("heading", { name: "Settings" }).waitFor();
    await page.getByRole("heading", { name: "GitHub" }).waitFor();
    expect(await page.getByRole("heading", { level: 2 }).allTextContents()).toEqual([
      "Connection",
      "Appearance",
      "Notifications",
      "Account",
      "Workspace",
      "Agents",
      "GitHub",
    ]);
    await section("Connection").getByText(journey.shell.url).waitFor();
    await section("Workspace").getByText("acme · owner").waitFor();
    await section("Workspace").getByText("bob@example.com").waitFor();
    await expectAccessible(page, "settings against a server");
    await screenshot(page, "settings-server");
    expect(journey.errors).toEqual([]);
  });

  it("saves a second server, shows its projects in the sidebar, switches to it and back", async () => {
    await settings();
    await addServer(second.url, "secret-two");
    // Its projects appear in the sidebar under its label, while this server stays current.
    await page.locator(".connection-group").getByText("Moon base").waitFor();
    expect(await savedRow(second.url).getByRole("button", { name: "Switch" }).count()).toBe(1);

    // Saved too: this server, to come back to.
    await addServer(journey.shell.url, "secret-ada");

    await savedRow(second.url).getByRole("button", { name: "Switch" }).click();
    await page.waitForURL(/\/app$/);
    await page.locator(".project-card").getByText("Moon base").waitFor();
    await settings();
    await section("Connection").locator(".connection-title").getByText(second.url).waitFor();
    await savedRow(second.url).getByText("active").waitFor();
    await section("Workspace").getByText("moon · owner").waitFor();

    await savedRow(journey.shell.url).getByRole("button", { name: "Switch" }).click();
    await page.waitForURL(/\/app$/);
    await page.locator(".project-card").getByText("Website").waitFor();
    await settings();
    await section("Workspace").getByText("acme · owner").waitFor();
    expect(journey.errors).toEqual([]);
  });

  it("keeps the address of an unknown invitee and names the problem", async () => {
    await settings();
    const form = section("Workspace").getByRole("form", { name: "Invite a member" });
    await form.getByLabel("Invite email").fill("nobody@example.com");
    await form.getByRole("button", { name: "Add member" }).click();
    await form.getByText("No account exists for that email").waitFor();
    expect(await form.getByLabel("Invite email").inputValue()).toBe("nobody@example.com");
  });

  it("sets a name colour and clears it back to the palette default", async () => {
    await settings();
    const account = section("Account");
    await account.getByText("palette default").waitFor();
    await account.getByRole("button", { name: "Chat name color" }).click();
    await account.getByRole("button", { name: /#ef4444/i }).click();
    await account.getByText("#ef4444").waitFor();
    const me = await journey.call(ADA, "GET", "/api/auth/session");
    expect(me.user.name_color).toBe("#ef4444");

    await account.getByRole("button", { name: "Clear" }).click();
    await account.getByText("palette default").waitFor();
    const after = await journey.call(ADA, "GET", "/api/auth/session");
    expect(after.user.name_color ?? "").toBe("");
  });

  it("finds a message and an issue of this project only", async () => {
    await page.goto(`${journey.shell.url}/app/p/${WEB}`);
    const field = page.getByRole("textbox", { name: "Search this project" });
    await field.fill("header");
    const sidebar = page.getByRole("complementary", { name: "Project sidebar" });
    await sidebar.getByRole("heading", { name: "Results" }).waitFor();
    const results = sidebar.locator(".project-search-results");
    await results.getByRole("link", { name: "WEB-1 Fix the header" }).waitFor();
    await results.getByText("Bob Stone: The header looks off on phones").waitFor();
    expect(await results.getByText(/docs|DOC-/i).count()).toBe(0);
    await expectAccessible(page, "project search results");
    await screenshot(page, "project-search-server");

    await field.fill("zebra");
    await sidebar.getByRole("heading", { name: "No results for “zebra”" }).waitFor();
    await field.press("Escape");
    expect(await field.inputValue()).toBe("");
    expect(await results.count()).toBe(0);
  });
});
