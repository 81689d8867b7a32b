// The local store behind the real API facade and event bus, as screens reach it in local mode.
import "fake-indexeddb/auto";
import { beforeAll, describe, expect, it } from "vitest";
import { api } from "../../src/core/api/facade";
import { operationNames, operationSpec } from "../../src/core/api/operations";
import { subscribe, type TovraEvent } from "../../src/core/events";
import { enterLocal } from "../../src/core/session";
import { localApi, localReady } from "../../src/local/api";

beforeAll(() => {
  enterLocal();
});

describe("the local API through the facade", () => {
  it("answers attachmentURL at once, before the store has loaded", () => {
    // Nothing has waited for the load yet in this file.
    expect(api.attachmentURL("p", "unknown")).toBe("");
  });

  it("runs calls made before the load in the order they were made", async () => {
    const made = [
      api.createProject({ workspace_id: "", name: "one", key: "" }),
      api.createProject({ workspace_id: "", name: "two", key: "" }),
      api.createProject({ workspace_id: "", name: "three", key: "" }),
    ];
    const listed = api.listProjects();
    await Promise.all(made);
    expect((await listed).projects.map((p) => p.key)).toEqual(["ONE", "TWO", "THR"]);
  });

  it.each([
    [
      "updateProject",
      () => api.updateProject("p", { name: "x" }),
      0,
      '"updateProject" needs a server — not available on this device',
    ],
    [
      "userProfile",
      () => api.userProfile("u"),
      0,
      '"userProfile" needs a server — not available on this device',
    ],
    ["changePassword", () => api.changePassword("a", "b"), 0, "No password in local mode"],
    ["login", () => api.login({ email: "a", password: "b" }), 400, "local mode has no login"],
    ["readProjectFile", () => api.readProjectFile("p", "x"), 404, "no linked folder in local mode"],
  ])("refuses %s with its status and text", async (_name, call, status, message) => {
    await expect(call()).rejects.toMatchObject({ name: "ApiClientError", status, message });
  });

  it("implements every operation the table marks as local, and no other", () => {
    const marked = operationNames.filter((name) => operationSpec(name).local === "yes").sort();
    expect(Object.keys(localApi).sort()).toEqual(marked);
  });

  it("announces local changes to the bus's subscribers before the call resolves", async () => {
    await localReady();
    const project = await api.createProject({ workspace_id: "", name: "Bus", key: "BUS" });
    const chat = await api.projectConversation(project.id);
    const message = await api.postMessage(chat.id, "start here");
    const seen: TovraEvent[] = [];
    let countWhenSeen = -1;
    const stop = subscribe((event) => {
      seen.push(event);
      countWhenSeen = seen.length;
    });
    try {
      const { thread } = await api.createThread(message.id, "Plan");
      expect(countWhenSeen).toBe(2);
      expect(seen.map((e) => e.type)).toEqual(["message.created", "thread.created"]);
      expect(seen.slice(1)).toEqual([
        {
          type: "thread.created",
          project_id: project.id,
          data: { conversation_id: chat.id, parent_message_id: message.id, thread },
        },
      ]);
    } finally {
      stop();
    }
  });
});
