import { describe, expect, it } from "vitest";
import { addMember, call, createProject, type Loose, openEvents, register, start } from "./support";

describe("the event stream", () => {
  it("refuses a missing or unknown token", async () => {
    const server = await start();
    expect((await call(server, "GET", "/api/events")).status).toBe(401);
    expect((await call(server, "GET", "/api/events?access_token=nope")).status).toBe(401);
  });

  it("streams a message posted by one member to the others of the workspace only", async () => {
    const server = await start();
    const ada = await register(server, "Ada");
    const bob = await register(server, "Bob");
    const eve = await register(server, "Eve");
    await addMember(server, ada, bob);
    const { project, chatId } = await createProject(server, ada);

    const res = await fetch(`${server.url}/api/events?access_token=${bob.token}`);
    expect(res.headers.get("content-type")).toContain("text/event-stream");
    await res.body?.cancel();

    const bobEvents = await openEvents(server, bob.token);
    const eveEvents = await openEvents(server, eve.token);
    const posted = await call(server, "POST", `/api/conversations/${chatId}/messages`, {
      token: ada.token,
      body: { body: "hello @user:bob", tags: ["Release"] },
    });
    expect(posted.status).toBe(200);

    const event = await bobEvents.next((e) => e.type === "message.created");
    expect(event).toEqual({
      type: "message.created",
      project_id: project.id,
      data: { conversation_id: chatId, message: posted.body },
    });
    expect(event.data.message.tags).toEqual(["release"]);
    expect(event.data.message.mentions).toEqual([
      { kind: "user", ref: "bob", id: bob.user.id, label: "Bob", found: true },
    ]);
    // Eve's own project chat sends her an event after Ada's: once it is there, Ada's would be too.
    const eves = await createProject(server, eve, "EVE");
    await call(server, "POST", `/api/conversations/${eves.chatId}/messages`, {
      token: eve.token,
      body: { body: "mine" },
    });
    await eveEvents.next((e) => e.type === "message.created");
    const messages = eveEvents.events.filter((e) => e.type === "message.created");
    expect(messages.map((e) => e.data.message.body)).toEqual(["mine"]);
    expect(eveEvents.events.some((e) => e.project_id === project.id)).toBe(false);
  });

  it("gives every reader their own `mine` on reaction updates", async () => {
    const server = await start();
    const ada = await register(server, "Ada");
    const bob = await register(server, "Bob");
    await addMember(server, ada, bob);
    const { chatId } = await createProject(server, ada);
    const message = (
      await call(server, "POST", `/api/conversations/${chatId}/messages`, {
        token: ada.token,
        body: { body: "ship it" },
      })
    ).body;
    const adaEvents = await openEvents(server, ada.token);
    const bobEvents = await openEvents(server, bob.token);

    await call(server, "PUT", `/api/messages/${message.id}/reactions`, {
      token: ada.token,
      body: { emoji: "👍" },
    });
    const both = await call(server, "PUT", `/api/messages/${message.id}/reactions`, {
      token: bob.token,
      body: { emoji: "👍" },
    });
    expect(both.body.reactions).toEqual([
      { emoji: "👍", count: 2, mine: true, names: ["Ada", "Bob"] },
    ]);
    const counted = (e: Loose) => e.type === "reaction.updated" && e.data.reactions[0]?.count === 2;
    expect((await adaEvents.next(counted)).data).toMatchObject({
      message_id: message.id,
      conversation_id: chatId,
      reactions: [{ emoji: "👍", count: 2, mine: true }],
    });
    expect((await bobEvents.next(counted)).data.reactions[0].mine).toBe(true);

    const undone = await call(server, "PUT", `/api/messages/${message.id}/reactions`, {
      token: ada.token,
      body: { emoji: "👍" },
    });
    expect(undone.body.reactions).toEqual([{ emoji: "👍", count: 1, mine: false, names: ["Bob"] }]);
  });

  it("forgets a stream when the page goes away", async () => {
    const server = await start();
    const ada = await register(server);
    const stream = await openEvents(server, ada.token);
    const other = await openEvents(server, ada.token);
    expect(server.store.events.size).toBe(2);
    stream.close();
    await expect.poll(() => server.store.events.size).toBe(1);
    other.close();
    await expect.poll(() => server.store.events.size).toBe(0);
  });

  it("ends only the signed-out token's stream; the same person's other sign-in and others' go on", async () => {
    const server = await start();
    const ada = await register(server, "Ada");
    const bob = await register(server, "Bob");
    await addMember(server, ada, bob);
    const { chatId } = await createProject(server, ada);
    const again = await call(server, "POST", "/api/auth/login", {
      body: { email: ada.user.email, password: "correct horse" },
    });
    const leaving = await openEvents(server, ada.token);
    const staying = await openEvents(server, again.body.token);
    const bobs = await openEvents(server, bob.token);

    await call(server, "POST", "/api/auth/logout", { token: ada.token });
    await leaving.ended;
    await call(server, "POST", `/api/conversations/${chatId}/messages`, {
      token: bob.token,
      body: { body: "still here" },
    });
    for (const stream of [staying, bobs]) {
      const event = await stream.next((e) => e.type === "message.created");
      expect(event.data.message.body).toBe("still here");
    }
    expect(server.store.events.size).toBe(2);
  });

  it("ends the streams of a token when it signs out and sends keep-alive comments", async () => {
    const server = await start({ keepAliveMs: 50 });
    const ada = await register(server);
    const res = await fetch(`${server.url}/api/events?access_token=${ada.token}`);
    const reader = (res.body as ReadableStream<Uint8Array>).getReader();
    let text = "";
    while (!text.includes(": keep-alive")) {
      const { value } = await reader.read();
      text += new TextDecoder().decode(value);
    }
    await call(server, "POST", "/api/auth/logout", { token: ada.token });
    for (;;) {
      const { done } = await reader.read();
      if (done) break;
    }
    expect(server.store.events.size).toBe(0);
  });
});
