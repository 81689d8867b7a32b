// Issues against a server: tovra-serve in front of the stand-in server. The same walk as in
// offline mode, then a second signed-in page whose list and issue page follow another person's
// change through the event stream.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshot } from "../frame/support";
import { acmeTeam } from "../support/accounts";
import { type ServerJourney, startServerJourney } from "../support/server-journey";
import {
  addIssue,
  createAndEditIssue,
  expectRows,
  filterAndSaveView,
  gotoWithStream,
  issueList,
  pick,
} from "./issues-support";

const ADA = "ada-issues-token";
const BOB = "bob-issues-token";
const GARDEN = "5b0c9e4e-3f1a-4c6b-8d2e-7a9f0b1c2d03";

const seed = {
  ...acmeTeam({ ada: ADA, bob: BOB }),
  projects: [{ id: GARDEN, workspace: "acme", name: "Garden", key: "GDN" }],
};

describe("issues against a server", () => {
  let journey: ServerJourney;
  let page: Page;
  let issueUrl = "";

  beforeAll(async () => {
    journey = await startServerJourney(seed);
    page = await journey.newPage(ADA);
    page.setDefaultTimeout(15_000);
  });
  afterAll(async () => {
    await journey?.stop();
  });

  const projectUrl = () => `${journey.shell.url}/app/p/${GARDEN}`;

  it("creates an issue with c and edits it on its page", async () => {
    issueUrl = await createAndEditIssue(page, projectUrl(), async () => {});
    // The server keeps the label and records who changed what.
    const id = issueUrl.split("/").pop();
    const stored = await journey.call(ADA, "GET", `/api/issues/${id}`);
    expect(stored.issue.labels.map((l: { name: string }) => l.name)).toEqual(["garden"]);
    expect(stored.issue.title).toBe("Water the tomatoes");
    await page.getByText("changed status Backlog → Done").waitFor();
    await page.getByText("changed title from Water the tomatos to Water the tomatoes").waitFor();
    await screenshot(page, "issue-server");
  });

  it("assigns the issue to a member of the workspace", async () => {
    await page.goto(issueUrl);
    const side = page.getByRole("complementary", { name: "Issue details" });
    await pick(side, "Assignee", "Bob Stone");
    await expect
      .poll(() => side.getByRole("combobox", { name: "Assignee" }).textContent())
      .toContain("Bob Stone");
    await page.getByText("changed assignee from none to Bob Stone").waitFor();
  });

  it("filters by chip and saves a view", async () => {
    await addIssue(page, projectUrl(), "Fix the fence");
    await filterAndSaveView(
      page,
      projectUrl(),
      {
        all: ["Water the tomatoes", "Fix the fence"],
        open: ["Fix the fence"],
        done: ["Water the tomatoes"],
      },
      async () => {},
    );
  });

  it("reloads a second page's list and issue page on another person's change", async () => {
    const bob = await journey.newPage(BOB);
    bob.setDefaultTimeout(15_000);
    await gotoWithStream(bob, `${projectUrl()}?view=issues`);
    await expectRows(bob, ["Water the tomatoes", "Fix the fence"]);
    await issueList(bob).getByRole("button", { name: "Open", exact: true }).click();
    await expectRows(bob, ["Fix the fence"]);

    const id = issueUrl.split("/").pop();
    await journey.call(ADA, "PATCH", `/api/issues/${id}`, { status: "todo" });
    await expectRows(bob, ["Water the tomatoes", "Fix the fence"]);

    await gotoWithStream(bob, issueUrl);
    await bob.getByRole("button", { name: "Water the tomatoes" }).waitFor();
    await journey.call(ADA, "PATCH", `/api/issues/${id}`, { title: "Water the beans" });
    await bob.getByRole("button", { name: "Water the beans" }).waitFor();
    expect(journey.errors).toEqual([]);
  });
});
