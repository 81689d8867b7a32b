// The project chat in server mode: tovra-serve in front of the stand-in server, two people in two
// browser contexts. Messages arrive through the event stream, and editing, deleting and clearing
// follow the server's rules. A long history is in paging.test.ts, over both modes.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { acmeTeam } from "../support/accounts";
import { expectAccessible } from "../support/axe";
import { type ServerJourney, startServerJourney } from "../support/server-journey";
import { messageId, openChat, rowWith, scrollGap, todayAt } from "./support";

const ADA = "ada-chat-token";
const BOB = "bob-chat-token";
const TEAM = "5b0d8f35-4a1b-4c55-9a2e-1f4f1e5d0c01";

// The history crosses yesterday's midnight, not today's: then the messages the journeys post
// come after all of it whatever the time of day they run (shortly after midnight, today's first
// minutes would still lie ahead).
const YESTERDAY = -24 * 60;

const seed = {
  ...acmeTeam({ ada: ADA, bob: BOB }),
  projects: [
    {
      id: TEAM,
      workspace: "acme",
      name: "Team",
      key: "TEAM",
      messages: [
        { author: "ada@example.com", body: "Before midnight", created_at: todayAt(YESTERDAY - 2) },
        {
          author: "ada@example.com",
          body: "Just after midnight",
          created_at: todayAt(YESTERDAY + 1),
        },
        { author: "ada@example.com", body: "Four minutes on", created_at: todayAt(YESTERDAY + 5) },
        { author: "ada@example.com", body: "Five minutes on", created_at: todayAt(YESTERDAY + 10) },
        { author: "bob@example.com", body: "Bob chimes in", created_at: todayAt(YESTERDAY + 11) },
      ],
    },
  ],
};

describe("the project chat against a server", () => {
  let journey: ServerJourney;
  const open = (token: string, path: string) => openChat(journey, token, path);
  const call: ServerJourney["call"] = (...args) => journey.call(...args);

  beforeAll(async () => {
    journey = await startServerJourney(seed);
  });
  afterAll(async () => {
    await journey?.stop();
  });

  it("groups messages by author, time, replies and day", async () => {
    const chat = (await call(ADA, "GET", `/api/projects/${TEAM}/conversation`)) as { id: string };
    const parent = (await call(ADA, "POST", `/api/conversations/${chat.id}/messages`, {
      body: "A question",
      attachment_ids: [],
    })) as { id: string };
    await call(ADA, "POST", `/api/conversations/${chat.id}/messages`, {
      body: "Answering myself",
      attachment_ids: [],
      parent_id: parent.id,
    });

    const page = await open(ADA, `/app/p/${TEAM}`);
    await rowWith(page, "Answering myself").waitFor();
    const cls = async (body: string) => (await rowWith(page, body).getAttribute("class")) ?? "";
    expect(await cls("Before midnight")).toContain("msg-first");
    expect(await cls("Just after midnight")).toContain("msg-first");
    expect(await cls("Four minutes on")).toContain("msg-grouped");
    expect(await cls("Five minutes on")).toContain("msg-first");
    expect(await cls("Bob chimes in")).toContain("msg-first");
    // A reply starts a first row even seconds after the same author's message.
    expect(await cls("A question")).toContain("msg-first");
    expect(await cls("Answering myself")).toContain("msg-first");
    await expect(
      rowWith(page, "Answering myself").locator(".reply-quote").textContent(),
    ).resolves.toContain("A question");
    // The day before yesterday goes by its date; the messages posted here are today's.
    const days = await page.locator(".day-divider").allTextContents();
    expect(days).toHaveLength(3);
    expect(days[0]).not.toBe("");
    expect(days.slice(1)).toEqual(["Yesterday", "Today"]);
    await expectAccessible(page, "chat with two authors, replies and days");
    // Follow-up rows carry no avatar and no header.
    expect(await rowWith(page, "Four minutes on").locator(".msg-head").count()).toBe(0);
    expect(await rowWith(page, "Five minutes on").locator(".author-name").textContent()).toBe(
      "Ada Lovelace",
    );
    await page.context().close();
  });

  it("shows a message sent on one page on the other through the event stream, once", async () => {
    const ada = await open(ADA, `/app/p/${TEAM}`);
    const bob = await open(BOB, `/app/p/${TEAM}`);
    await ada.getByLabel("Message", { exact: true }).fill("Hello Bob, live");
    await ada.getByLabel("Message", { exact: true }).press("Enter");
    await rowWith(bob, "Hello Bob, live").waitFor();
    await rowWith(ada, "Hello Bob, live").waitFor();
    // Give the echo of the event time to arrive, then count.
    await bob.waitForTimeout(500);
    expect(await rowWith(ada, "Hello Bob, live").count()).toBe(1);
    expect(await rowWith(bob, "Hello Bob, live").count()).toBe(1);
    // Both pages follow the bottom of the list.
    expect(await scrollGap(bob)).toBeLessThan(60);

    // Edits and deletions reach the other page too; the reply keeps a placeholder.
    const mine = rowWith(ada, "Hello Bob, live");
    const id = await messageId(ada, "Hello Bob, live");
    const chat = (await call(BOB, "GET", `/api/projects/${TEAM}/conversation`)) as { id: string };
    await call(BOB, "POST", `/api/conversations/${chat.id}/messages`, {
      body: "Hi Ada, replying",
      attachment_ids: [],
      parent_id: id,
    });
    await rowWith(ada, "Hi Ada, replying").waitFor();

    await mine.hover();
    await mine.getByRole("button", { name: "Edit" }).click();
    const box = ada.getByLabel("Edit message");
    expect(await box.inputValue()).toBe("Hello Bob, live");
    await box.fill("Hello Bob, edited");
    await box.press("Enter");
    await rowWith(bob, "Hello Bob, edited").waitFor();
    // Ada's page shows the edit on its own answer, which may come after Bob's event.
    await rowWith(ada, "Hello Bob, edited").getByText("(edited)").waitFor();

    const edited = rowWith(ada, "Hello Bob, edited");
    await edited.hover();
    await edited.getByRole("button", { name: "Delete message" }).click();
    const dialog = ada.getByRole("alertdialog");
    await dialog
      .getByText('Replies to it keep a "deleted" placeholder.', { exact: false })
      .waitFor();
    await expectAccessible(ada, "delete dialog");
    await dialog.getByRole("button", { name: "Delete" }).click();
    await dialog.waitFor({ state: "detached" });
    for (const page of [ada, bob]) {
      await rowWith(page, "Hi Ada, replying").getByText("Original message was deleted").waitFor();
      expect(await rowWith(page, "Hello Bob, edited").count()).toBe(0);
    }
    await ada.context().close();
    await bob.context().close();
  });

  it("lets owners clear the chat and tells members they cannot", async () => {
    const bob = await open(BOB, `/app/p/${TEAM}`);
    const composer = bob.getByLabel("Message", { exact: true });
    await composer.fill("/clear");
    await composer.press("Enter");
    const refused = bob.getByRole("alertdialog");
    await refused.getByText("Clear chat", { exact: true }).waitFor();
    await refused.getByRole("button", { name: "Clear everything" }).click();
    await refused.getByText("Only workspace owners and admins can clear the chat.").waitFor();
    await refused.getByRole("button", { name: "Cancel" }).click();
    expect(await bob.locator(".msg-row").count()).toBeGreaterThan(0);

    const ada = await open(ADA, `/app/p/${TEAM}`);
    await ada.getByLabel("Message", { exact: true }).fill("/new");
    await ada.getByLabel("Message", { exact: true }).press("Enter");
    const dialog = ada.getByRole("alertdialog");
    await dialog.getByText("Start a new chat", { exact: true }).waitFor();
    await dialog.getByRole("button", { name: "Start fresh" }).click();
    await ada.getByText("No messages yet").waitFor();
    // The other page empties through the event.
    await bob.getByText("No messages yet").waitFor();
    expect(journey.errors).toEqual([]);
  });
});
