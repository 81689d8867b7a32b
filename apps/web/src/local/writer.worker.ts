// Writes the local document off the page's thread. The page sends the stored form in parts: the
// document without its messages, then the messages a slice at a time, each slice in a task of its
// own, so no single copy blocks the page for long; the database's own copy of the whole document
// (the costly part at many thousand messages) then happens here.
import type { Message } from "../core/records";
import { LocalDatabase, type LocalDocument, SupersededError, type WriteGuard } from "./persistence";

export type WritePart =
  | { id: number; head: Omit<LocalDocument, "messages">; guard: WriteGuard }
  | { id: number; messages: Message[] }
  | { id: number; end: true };

const database = new LocalDatabase(() => indexedDB);
const scope = self as unknown as {
  postMessage(message: unknown): void;
  onmessage: ((event: MessageEvent<WritePart>) => void) | null;
};

let writing:
  | { id: number; head: Omit<LocalDocument, "messages">; guard: WriteGuard; slices: Message[][] }
  | undefined;

scope.onmessage = async (event) => {
  const part = event.data;
  if ("head" in part) {
    writing = { id: part.id, head: part.head, guard: part.guard, slices: [] };
    return;
  }
  if (!writing || writing.id !== part.id) return;
  if ("messages" in part) {
    writing.slices.push(part.messages);
    return;
  }
  const { id, head, guard, slices } = writing;
  writing = undefined;
  try {
    await database.saveDocument({ ...head, messages: slices.flat() }, guard);
    scope.postMessage({ id, ok: true });
  } catch (error) {
    const superseded = error instanceof SupersededError;
    scope.postMessage({ id, ok: false, superseded, message: String(error) });
  }
};
scope.postMessage({ ready: true });
