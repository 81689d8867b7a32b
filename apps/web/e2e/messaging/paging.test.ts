// A long chat history in both modes: the first page, earlier pages that keep the view still, and
// a link to a message three pages back that loads what it needs, centres and highlights it.
import { randomUUID } from "node:crypto";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SECOND_SCROLL_MS } from "../../src/features/messaging/conversation/scroll";
import { type Mode, type ModeJourney, startModeJourney } from "../support/modes";
import {
  numbered,
  rowWith,
  scrollGap,
  seedLocalMessages,
  spacedTimes,
  topOf,
  waitForChat,
} from "./support";

const HISTORY = "5b0d8f35-4a1b-4c55-9a2e-1f4f1e5d0c02";
const bodies = numbered(160);
const ids = bodies.map(() => randomUUID());
const times = spacedTimes(160);

const projects = [
  {
    id: HISTORY,
    workspace: "acme",
    name: "History",
    key: "HIS",
    messages: bodies.map((body, i) => ({
      id: ids[i],
      author: i % 2 ? "bob@example.com" : "ada@example.com",
      body,
      created_at: times[i],
    })),
  },
];

interface ModeRow {
  mode: Mode;
  /**
   * Differs: offline, the history is written into the device's stored document of a project
   * made through the form; server, the stand-in server is seeded with it (two authors).
   */
  history(journey: ModeJourney): Promise<string>;
  /** Differs: a server is asked for each earlier page; the device asks nothing. */
  pagesAsked: string[];
}

const rows: ModeRow[] = [
  {
    mode: "offline",
    async history(journey) {
      await journey.enter();
      const id = await journey.newProject("History");
      await waitForChat(journey.page);
      await seedLocalMessages(
        journey.page,
        id,
        bodies.map((body, i) => ({ id: ids[i] as string, body, created_at: times[i] as string })),
      );
      return id;
    },
    pagesAsked: [],
  },
  {
    mode: "server",
    history: async () => HISTORY,
    // The first page and three earlier ones, each before the oldest listed message.
    pagesAsked: ["", ids[110] as string, ids[60] as string, ids[10] as string],
  },
];

describe.each(rows)("a long chat history, $mode", (row) => {
  let journey: ModeJourney;
  let page: Page;
  let projectPath = "";

  beforeAll(async () => {
    journey = await startModeJourney(row.mode, projects);
    page = journey.page;
    page.setDefaultTimeout(15_000);
    projectPath = `/app/p/${await row.history(journey)}`;
  });
  afterAll(async () => {
    await journey?.stop();
  });

  it("loads earlier pages without moving what is on screen", async () => {
    await page.goto(journey.shell.url + projectPath);
    await waitForChat(page);
    await rowWith(page, "Numbered message 159").waitFor();
    expect(await page.locator(".msg-row").count()).toBe(50);
    expect(await scrollGap(page)).toBeLessThan(60);

    // The list scrolls to the bottom once more a moment after its first page: scroll up until it
    // stays there for longer than that moment.
    const scroller = page.locator(".conversation-scroll");
    await expect
      .poll(async () => {
        await scroller.evaluate((s) => {
          s.scrollTop = 0;
        });
        await page.waitForTimeout(2 * SECOND_SCROLL_MS);
        return scroller.evaluate((s) => s.scrollTop);
      })
      .toBe(0);
    const first = rowWith(page, "Numbered message 110");
    const before = await topOf(first);
    await page.getByRole("button", { name: "Load earlier" }).click();
    await rowWith(page, "Numbered message 60").waitFor({ state: "attached" });
    expect(await page.locator(".msg-row").count()).toBe(100);
    expect(Math.abs((await topOf(first)) - before)).toBeLessThanOrEqual(1);
  });

  it("jumps to a linked message three pages back and highlights it for a moment", async () => {
    const pages: string[] = [];
    const onRequest = (r: { url(): string }) => {
      const url = new URL(r.url());
      if (url.pathname.startsWith("/api/") && url.pathname.endsWith("/messages"))
        pages.push(url.searchParams.get("before") ?? "");
    };
    page.on("request", onRequest);
    try {
      await page.goto(`${journey.shell.url}${projectPath}?msg=${ids[5]}`);
      const target = page.locator(`#msg-${ids[5]}`);
      await target.waitFor();
      await page.waitForFunction(
        (id) => document.getElementById(`msg-${id}`)?.classList.contains("msg-highlighted"),
        ids[5],
      );
      expect(pages).toEqual(row.pagesAsked);
      // Four pages hold the whole history, so nothing earlier is left to load.
      expect(await page.locator(".msg-row").count()).toBe(160);
      expect(await page.getByRole("button", { name: "Load earlier" }).count()).toBe(0);
      // Centred in the list.
      const centre = await page.locator(".conversation-scroll").evaluate((s) => {
        const r = s.getBoundingClientRect();
        return r.top + r.height / 2;
      });
      const box = await target.boundingBox();
      expect(Math.abs((box?.y ?? 0) + (box?.height ?? 0) / 2 - centre)).toBeLessThan(40);
      // The highlight goes after 1.8 s.
      await page.waitForFunction(
        (id) => !document.getElementById(`msg-${id}`)?.classList.contains("msg-highlighted"),
        ids[5],
        { timeout: 4_000 },
      );
    } finally {
      page.off("request", onRequest);
    }
    expect(journey.errors).toEqual([]);
  });
});
