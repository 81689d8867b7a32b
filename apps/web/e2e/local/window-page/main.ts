// Runs in the real desktop window, served through the shell's proxy: the page's own local store
// (the one offline mode uses) writes a document of some thousand messages, through its worker
// where the window runs one, else on the page's thread; then a change is followed at once by a
// reload, and the reloaded page looks for it. Every outcome goes to /result.
import type { Message } from "../../../src/core/records";
import {
  localApi,
  localReady,
  localStore,
  localWritesUseWorker,
  startLocalStore,
} from "../../../src/local/api";
import { LocalDatabase } from "../../../src/local/persistence";
import { log, report } from "../../support/window-results";

const SEEDED = 5_000;
const PHASE = "tovra-window-local-phase";

async function stored() {
  const database = new LocalDatabase(() => indexedDB);
  const { document, revision } = await database.readDocument();
  const messages = (document as { messages?: Message[] } | undefined)?.messages ?? [];
  return { messages, revision };
}

async function until(what: string, probe: () => boolean, ms: number): Promise<boolean> {
  const deadline = Date.now() + ms;
  while (!probe()) {
    if (Date.now() > deadline) return false;
    await new Promise((r) => setTimeout(r, 50));
  }
  log(`${what}: yes`);
  return true;
}

async function firstLoad() {
  startLocalStore();
  await localReady();
  const store = localStore();
  const project = await localApi.createProject?.({ workspace_id: "", name: "Window", key: "" });
  const chat = await localApi.projectConversation?.(project?.id ?? "");
  const conversationId = chat?.id ?? "";
  const author = {
    kind: "user" as const,
    id: store.document.user.id,
    name: "You",
    avatar_url: null,
  };
  for (let i = 0; i < SEEDED; i++) {
    store.document.messages.push({
      id: crypto.randomUUID(),
      conversation_id: conversationId,
      author,
      body: `Seeded ${i}`,
      tags: [],
      parent: null,
      attachments: [],
      reactions: [],
      created_at: new Date(Date.UTC(2024, 0, 1) + i * 1000).toISOString(),
      edited_at: null,
      agent_read: false,
    });
  }
  store.save();
  await store.whenSaved();

  const running = await until("the worker runs", localWritesUseWorker, 8_000);
  await report("writer", true, running ? "worker" : "page thread");
  await localApi.postMessage?.(conversationId, "written by the writer");
  await store.whenSaved();
  const after = await stored();
  const last = after.messages.at(-1)?.body;
  await report(
    "written",
    after.messages.length === SEEDED + 1 && last === "written by the writer" && !!after.revision,
    `${after.messages.length} messages, last ${JSON.stringify(last)}, revision ${after.revision?.count}`,
  );

  sessionStorage.setItem(PHASE, "reloaded");
  await localApi.postMessage?.(conversationId, "posted just before the reload");
  location.reload();
}

async function afterReload() {
  startLocalStore();
  await localReady();
  const { messages } = await stored();
  const last = messages.at(-1)?.body;
  await report(
    "kept across an immediate reload",
    last === "posted just before the reload",
    `${messages.length} messages, last ${JSON.stringify(last)}`,
  );
  await report("done", true);
}

const run = sessionStorage.getItem(PHASE) === "reloaded" ? afterReload : firstLoad;
run().catch((error) => report("error", false, String(error)));
