// The board and todos against a server: tovra-serve in front of the stand-in server. The same
// walk as offline, then an agent's item in progress arriving through the event stream.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshot } from "../frame/support";
import { acmeTeam } from "../support/accounts";
import { type ServerJourney, startServerJourney } from "../support/server-journey";
import { dragBetweenLanes, nameAndDeleteView, todoRoundTrip } from "./board-support";
import { gotoWithStream } from "./issues-support";

const ADA = "ada-board-token";
const BOB = "bob-board-token";
const PLOT = "9d2a7c1e-4b3f-4e5a-8c6d-1f2e3a4b5c07";

const seed = {
  ...acmeTeam({ ada: ADA, bob: BOB }),
  projects: [
    {
      id: PLOT,
      workspace: "acme",
      name: "Allotment",
      key: "PLOT",
      // A card in the closed "Done" lane: the dimmed lane must keep its text readable.
      issues: [
        { title: "Plant the beans", status: "todo" },
        { title: "Dig the bed", status: "done" },
      ],
    },
  ],
};

describe("the board against a server", () => {
  let journey: ServerJourney;
  let page: Page;
  let issueWrites = 0;
  const projectUrl = () => `${journey.shell.url}/app/p/${PLOT}`;

  beforeAll(async () => {
    journey = await startServerJourney(seed);
    page = await journey.newPage(ADA);
    page.setDefaultTimeout(15_000);
    page.on("request", (request) => {
      if (request.method() === "PATCH" && /\/api\/issues\//.test(request.url())) issueWrites++;
    });
  });
  afterAll(async () => {
    await journey?.stop();
  });

  it("moves a card between lanes by drag and drop", async () => {
    await dragBetweenLanes(page, `${projectUrl()}/board`, async () => issueWrites);
    expect(issueWrites).toBe(1);
    await screenshot(page, "board-server");
  });

  it("names and deletes a board view", async () => {
    await nameAndDeleteView(page, `${projectUrl()}/board`);
  });

  it("adds, ticks and deletes todos in the sidebar and the work list", async () => {
    await todoRoundTrip(page, projectUrl(), `${projectUrl()}/board`);
  });

  it("shows an item an agent set in progress, with the working line, as it happens", async () => {
    await gotoWithStream(page, projectUrl());
    const todos = page.getByRole("region", { name: "Todos" });
    await todos.getByText("Sharpen the hoe").waitFor();
    const made = await journey.call(BOB, "POST", `/api/projects/${PLOT}/todos`, {
      content: "Water the seedlings",
    });
    await todos.getByText("Water the seedlings").waitFor();
    await journey.call(BOB, "PATCH", `/api/todos/${made.id}`, {
      status: "in_progress",
      agent: { name: "Scout" },
    });
    await todos.getByText("Scout working — 1 active").waitFor();
    const item = todos.locator(".todo-item").first();
    expect(await item.textContent()).toBe("Water the seedlings in progress · Scout");

    // The board's work list follows too.
    await gotoWithStream(page, `${projectUrl()}/board`);
    const work = page.getByRole("region", { name: "Work list" });
    await work.getByText("Water the seedlings").waitFor();
    await journey.call(BOB, "PATCH", `/api/todos/${made.id}`, { done: true });
    await expect
      .poll(() => work.getByRole("checkbox", { name: "Water the seedlings" }).isChecked())
      .toBe(true);
    expect(journey.errors).toEqual([]);
  });
});
