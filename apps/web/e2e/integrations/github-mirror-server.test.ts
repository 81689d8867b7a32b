// Mirroring against the stand-in server's fake provider, through tovra-serve: linking from the
// development view's connect box, importing (a second person's issue list follows at once),
// the cap of a large repository, and pushing local issues with one and with two linked
// repositories.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshot } from "../frame/support";
import { acmeTeam } from "../support/accounts";
import { expectAccessible } from "../support/axe";
import { type ServerJourney, startServerJourney } from "../support/server-journey";
import { gotoWithStream, issueList } from "../work/issues-support";

const ADA = "ada-mirror-token";
const BOB = "bob-mirror-token";
const WEB = "6f1d2c3b-4a5e-4f60-9b7c-8d9e0f1a2b3c";
const ARCHIVE = "7a2e3d4c-5b6f-4a71-8c8d-9eaf0b1c2d3e";

const seed = {
  ...acmeTeam({ ada: ADA, bob: BOB }),
  projects: [
    { id: WEB, workspace: "acme", name: "Website", key: "WEB" },
    { id: ARCHIVE, workspace: "acme", name: "Archive", key: "ARC" },
  ],
};

describe("GitHub mirroring against a server", () => {
  let journey: ServerJourney;
  let page: Page;

  /** Registers the app and installs it for the workspace, as the provider's pages would. */
  async function installApp() {
    const { project } = await journey.call(ADA, "GET", `/api/projects/${WEB}/overview`);
    const workspace = project.workspace_id as string;
    const start = await journey.call(
      ADA,
      "POST",
      `/api/github/app/manifest?workspace=${workspace}`,
    );
    expect((await fetch(start.page_url)).status).toBe(200);
    const { install_url } = await journey.call(
      ADA,
      "GET",
      `/api/workspaces/${workspace}/github/installations`,
    );
    expect((await fetch(install_url)).status).toBe(200);
    return workspace;
  }

  async function linkByApi(projectId: string, name: string) {
    const { project } = await journey.call(ADA, "GET", `/api/projects/${projectId}/overview`);
    const { repos } = await journey.call(
      ADA,
      "GET",
      `/api/workspaces/${project.workspace_id}/github/repos`,
    );
    const repo = repos.find((r: { name: string }) => r.name === name);
    await journey.call(ADA, "PUT", `/api/projects/${projectId}/github/repo`, repo);
  }

  beforeAll(async () => {
    journey = await startServerJourney(seed);
    page = await journey.newPage(ADA);
    page.setDefaultTimeout(15_000);
    await installApp();
  });
  afterAll(async () => {
    await journey?.stop();
  });

  const panel = () => page.locator(".side-panel");
  const development = (projectId: string) =>
    page.goto(`${journey.shell.url}/app/p/${projectId}?view=development`);

  it("links a repository from the connect box and shows its development data", async () => {
    await development(WEB);
    const box = panel().getByRole("region", { name: "Connect a repository" });
    await box.getByText("acme-org/api").waitFor();
    await box.getByText("private").waitFor();
    await expectAccessible(page, "development view, connect box");

    await box
      .getByRole("listitem")
      .filter({ hasText: "acme-org/website" })
      .getByRole("button", {
        name: "Link",
      })
      .click();
    await panel().getByRole("button", { name: "Import issues & PRs" }).waitFor();
    // The project sidebar follows the link made in this window.
    const sidebar = page.getByRole("complementary", { name: "Project sidebar" });
    await sidebar.getByRole("link", { name: /acme-org\/website/ }).waitFor();
    await panel().getByText("Fetched just now — cached 60s").waitFor();
    const activity = panel().getByRole("article", { name: "acme-org/website" });
    await activity.getByRole("heading", { name: "Open issues (6)" }).waitFor();
    await activity.getByRole("heading", { name: "Pull requests (5)" }).waitFor();
    await activity.getByRole("heading", { name: "Recent commits" }).waitFor();
    expect(await activity.getByText("draft", { exact: true }).count()).toBeGreaterThan(0);
    const linked = await journey.call(BOB, "GET", `/api/projects/${WEB}/github/repos`);
    expect(linked.repos.map((r: { full_name: string }) => r.full_name)).toEqual([
      "acme-org/website",
    ]);
    await expectAccessible(page, "development view with data");
    await screenshot(page, "development-server");
  });

  it("imports issues and pull requests; another person's issue list shows them under GitHub at once", async () => {
    const bob = await journey.newPage(BOB);
    await gotoWithStream(bob, `${journey.shell.url}/app/p/${WEB}?view=issues`);
    await issueList(bob).getByText("No issues match").waitFor();

    await panel().getByRole("button", { name: "Import issues & PRs" }).click();
    await panel()
      .getByText("Issues: +9 new, 0 refreshed · PRs: +7 new, 0 refreshed", { exact: true })
      .waitFor();

    // Pull requests stay out of the issue list; mirrored issues form the "GitHub" group.
    const group = issueList(bob).getByRole("region", { name: "GitHub" });
    await expect.poll(() => group.locator(".issue-row").count(), { timeout: 10_000 }).toBe(9);
    const open = group.locator(".mirror-badge.mirror-open").first();
    expect(await open.getAttribute("target")).toBe("_blank");
    expect(await open.getAttribute("title")).toMatch(
      /^acme-org\/website#\d+ — GitHub issue\nMirrored GitHub issue — click to open it on GitHub\.$/,
    );
    await expectAccessible(bob, "issue list with mirrored issues");
    await bob.close();

    await panel().getByRole("button", { name: "Import issues & PRs" }).click();
    await panel()
      .getByText("Issues: +0 new, 9 refreshed · PRs: +0 new, 7 refreshed", { exact: true })
      .waitFor();
  });

  it("caps a large repository's import at 500 per kind", async () => {
    await linkByApi(ARCHIVE, "archive");
    await development(ARCHIVE);
    await panel().getByRole("button", { name: "Import issues & PRs" }).click();
    await panel()
      .getByText(
        "Issues: +500 new, 0 refreshed · PRs: +500 new, 0 refreshed · capped at 500 per kind",
        { exact: true },
      )
      .waitFor({ timeout: 30_000 });
  });

  it("pushes a local issue to the only linked repository and shows its badge", async () => {
    const issue = await journey.call(ADA, "POST", `/api/projects/${WEB}/issues`, {
      title: "Ship the beta",
    });
    await page.goto(`${journey.shell.url}/app/p/${WEB}/i/${issue.id}`);
    const push = page.getByRole("button", { name: "Push to GitHub" });
    expect(await push.getAttribute("title")).toBe("acme-org/website");
    await expectAccessible(page, "issue page with the push control");
    await push.click();
    const badge = page.locator(".issue-crumbs .mirror-badge");
    await badge.waitFor();
    expect(await badge.textContent()).toBe("#17open");
    expect(await page.getByRole("button", { name: "Push to GitHub" }).count()).toBe(0);
    await expectAccessible(page, "issue page with its mirrored badge");
    // The provider has it, at an address of its own that leaves the app for the browser.
    const href = (await badge.getAttribute("href")) ?? "";
    expect(href).toMatch(new RegExp(`^${journey.devserver.url}/fake-github/`));
    expect(new URL(href).origin).not.toBe(new URL(journey.shell.url).origin);
    const provider = await fetch(href);
    expect(await provider.text()).toContain("Ship the beta");
    await screenshot(page, "issue-pushed-server");
  });

  it("asks which repository when two are linked, and unlinks one from the development view", async () => {
    await linkByApi(WEB, "api");
    const issue = await journey.call(ADA, "POST", `/api/projects/${WEB}/issues`, {
      title: "Rate limit the uploads",
    });
    await page.goto(`${journey.shell.url}/app/p/${WEB}/i/${issue.id}`);
    const push = page.getByRole("button", { name: "Push to GitHub" });
    await push.waitFor();
    expect(await push.isDisabled()).toBe(true);
    await page
      .getByRole("combobox", { name: "Repository to push to" })
      .selectOption({ label: "acme-org/api" });
    await push.click();
    const badge = page.locator(".issue-crumbs .mirror-badge");
    await badge.waitFor();
    expect(await badge.getAttribute("title")).toMatch(/^acme-org\/api#\d+ — GitHub issue/);

    await development(WEB);
    const bars = panel().locator(".dev-repo-bar");
    await expect.poll(() => bars.count()).toBe(2);
    const api = bars.filter({ hasText: "acme-org/api" });
    await api.getByRole("button", { name: "Unlink" }).click();
    await api.getByRole("button", { name: "Confirm unlink" }).click();
    await expect.poll(() => bars.count()).toBe(1);
    const sidebar = page.getByRole("complementary", { name: "Project sidebar" });
    await expect.poll(() => sidebar.getByRole("link", { name: /acme-org\/api/ }).count()).toBe(0);
    expect(journey.errors).toEqual([]);
  });
});
