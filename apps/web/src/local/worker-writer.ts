// The page's writer of the local document: through a worker where the browser runs one (see
// writer.worker.ts), handing it the messages in slices with a turn of the page's event loop
// between them, else straight into the database on the page's thread (so are the writes made
// while the worker is still starting). A worker that cannot
// start, fails or does not answer its start within a few seconds is given up for this page, and
// the write it held is made on the page's thread instead; so is a write the worker could not make.
import { type DocumentWriter, SupersededError } from "./persistence";
import type { WritePart } from "./writer.worker";

const START_TIMEOUT_MS = 5_000;
/** Messages per hand-over: a few milliseconds of copying. */
const SLICE = 1_000;

/** Lets the page handle input and rendering before the next slice. */
function nextTurn(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  });
}

export interface PageWriter {
  write: DocumentWriter;
  /**
   * Ends the worker (the page is going away): a write it has begun still commits, one it has
   * not begun never will, so a write made on the page's thread after this is the last.
   */
  stop(): void;
  /** Whether writes go through the worker now (else on the page's thread). */
  usesWorker(): boolean;
}

interface Answer {
  id?: number;
  ready?: boolean;
  ok?: boolean;
  superseded?: boolean;
  message?: string;
}

export function pageWriter(): PageWriter {
  const direct: DocumentWriter = (stored, database, guard) => database.saveDocument(stored, guard);
  if (typeof Worker === "undefined") return { write: direct, stop() {}, usesWorker: () => false };

  let started: Promise<Worker | undefined> | undefined;
  let running: Worker | undefined;
  let stopped = false;
  let next = 0;
  const waiting = new Map<number, { resolve(): void; reject(error: Error): void }>();
  const gone = new Error("writer gone");

  function giveUp(worker: Worker | undefined) {
    worker?.terminate();
    if (running === worker) running = undefined;
    started = Promise.resolve(undefined);
    for (const entry of waiting.values()) entry.reject(gone);
    waiting.clear();
  }

  function start(): Promise<Worker | undefined> {
    started ??= new Promise((resolve) => {
      let worker: Worker;
      try {
        worker = new Worker(new URL("./writer.worker.ts", import.meta.url), { type: "module" });
      } catch {
        resolve(undefined);
        return;
      }
      const timer = setTimeout(() => {
        giveUp(worker);
        resolve(undefined);
      }, START_TIMEOUT_MS);
      worker.onmessage = (event: MessageEvent<Answer>) => {
        const answer = event.data;
        if (answer.ready) {
          clearTimeout(timer);
          running = worker;
          resolve(worker);
          return;
        }
        const entry = answer.id === undefined ? undefined : waiting.get(answer.id);
        if (!entry || answer.id === undefined) return;
        waiting.delete(answer.id);
        if (answer.ok) entry.resolve();
        else if (answer.superseded) entry.reject(new SupersededError());
        else entry.reject(new Error(answer.message ?? "write failed"));
      };
      worker.onerror = (event) => {
        event.preventDefault();
        clearTimeout(timer);
        giveUp(worker);
        resolve(undefined);
      };
    });
    return started;
  }

  const write: DocumentWriter = async (stored, database, guard) => {
    // Until the worker has started, writes are made here: one that waited for it would leave a
    // change unwritten for that long, and lost if the page went meanwhile.
    const worker = running;
    if (!worker) {
      if (!stopped) void start();
      return direct(stored, database, guard);
    }
    const id = ++next;
    // The list as it is now; a change made between slices is written by the save it asked for.
    const { messages, ...head } = stored;
    const list = messages.slice();
    try {
      const written = new Promise<void>((resolve, reject) => waiting.set(id, { resolve, reject }));
      worker.postMessage({ id, head, guard } satisfies WritePart);
      for (let at = 0; at < list.length; at += SLICE) {
        await nextTurn();
        worker.postMessage({ id, messages: list.slice(at, at + SLICE) } satisfies WritePart);
      }
      worker.postMessage({ id, end: true } satisfies WritePart);
      await written;
    } catch (error) {
      // Not written, and rightly so: the stored document is newer than this page's.
      if (error instanceof SupersededError) throw error;
      // Stopped for the page going away: the write made then on the page's thread is the last.
      if (stopped) return;
      // The worker died with this write or could not make it (a browser may offer workers but
      // not their storage): from now on this page writes on its own thread, this write first.
      giveUp(worker);
      return direct(stored, database, guard);
    }
  };

  return {
    write,
    stop() {
      stopped = true;
      giveUp(running);
    },
    usesWorker: () => running !== undefined,
  };
}
