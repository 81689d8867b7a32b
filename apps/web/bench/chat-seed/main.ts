// Seeds the local store of the page's origin with one project whose chat holds as many messages
// as GET /count says, through the store's own code, then posts the project's id to /seeded. Served on the app's own origin (tovra://app in server mode, see chat-seed.ts), so that
// the window in offline mode finds the chat in its database afterwards.
import { localApi, localReady, localStore, startLocalStore } from "../../src/local/api";

async function seed(count: number): Promise<string> {
  startLocalStore();
  await localReady();
  const project = await localApi.createProject?.({ workspace_id: "", name: "Bench chat", key: "" });
  const chat = await localApi.projectConversation?.(project?.id ?? "");
  if (!project || !chat) throw new Error("no project or chat");
  // Pushed straight into the document and saved once: posting each would cost a save each.
  const doc = localStore().document;
  const author = { kind: "user" as const, id: doc.user.id, name: "You", avatar_url: null };
  const start = Date.parse("2024-01-01T00:00:00.000Z");
  for (let i = 0; i < count; i++) {
    doc.messages.push({
      id: crypto.randomUUID(),
      conversation_id: chat.id,
      author,
      body: `Message ${i}: the quick brown fox jumps over the lazy dog, **again** and \`again\`.`,
      tags: i % 10 === 0 ? ["release"] : [],
      parent: null,
      attachments: [],
      reactions: [],
      created_at: new Date(start + i * 60_000).toISOString(),
      edited_at: null,
      agent_read: false,
    });
  }
  localStore().save();
  await localStore().whenSaved();
  return project.id;
}

const state = document.getElementById("state");
fetch("/count")
  .then((answer) => answer.text())
  .then((text) => seed(Number(text)))
  .then(
    async (project) => {
      if (state) state.textContent = "seeded";
      await fetch(`/seeded?project=${project}`, { method: "POST" });
    },
    async (error) => {
      if (state) state.textContent = String(error);
      await fetch(`/seeded?error=${encodeURIComponent(String(error))}`, { method: "POST" });
    },
  );
