// The event bus: one shared realtime stream per page, opened for the first subscriber and
// closed after the last. In local mode no stream opens; the local store announces its own
// changes through `emitLocal` to the same subscribers.
import { isLocal, serverUrl, token } from "./session";

export interface TovraEvent {
  /** A dotted name such as `message.created`. */
  type: string;
  /** The project the change belongs to; may be empty. */
  project_id: string;
  data: Record<string, unknown>;
}

export type EventHandler = (event: TovraEvent) => void;

const MAX_DELAY_MS = 30_000;
const FIRST_DELAY_MS = 1_000;

// Entries rather than the handlers themselves, so one handler may subscribe twice.
const subscribers: { handler: EventHandler }[] = [];
let stream: EventSource | undefined;
let retryTimer: ReturnType<typeof setTimeout> | undefined;
let attempts = 0;

function deliver(event: TovraEvent): void {
  for (const entry of subscribers.slice()) {
    try {
      entry.handler(event);
    } catch (error) {
      // One failing screen must not keep the event from the others; report it unhandled.
      queueMicrotask(() => {
        throw error;
      });
    }
  }
}

function streamAddress(): string {
  const bearer = token();
  const query = bearer ? `?access_token=${encodeURIComponent(bearer)}` : "";
  return `${serverUrl()}/api/events${query}`;
}

function open(): void {
  stream?.close();
  if (isLocal()) return;
  // Without credentials: cookies go only to the page's own origin.
  const source = new EventSource(streamAddress());
  stream = source;
  source.onopen = () => {
    attempts = 0;
  };
  source.onmessage = (message: MessageEvent) => {
    let event: unknown;
    try {
      event = JSON.parse(String(message.data));
    } catch {
      return;
    }
    if (event && typeof event === "object") deliver(event as TovraEvent);
  };
  source.onerror = () => {
    // Our own schedule replaces the platform's reconnection.
    source.close();
    if (stream !== source || retryTimer !== undefined) return;
    const delay = Math.min(MAX_DELAY_MS, FIRST_DELAY_MS * 2 ** attempts);
    attempts++;
    retryTimer = setTimeout(() => {
      retryTimer = undefined;
      open();
    }, delay);
  };
}

/** Adds a handler; the returned function removes it again. */
export function subscribe(handler: EventHandler): () => void {
  const entry = { handler };
  subscribers.push(entry);
  if (!stream) open();
  let subscribed = true;
  return () => {
    if (!subscribed) return;
    subscribed = false;
    const index = subscribers.indexOf(entry);
    if (index >= 0) subscribers.splice(index, 1);
    if (subscribers.length > 0) return;
    stream?.close();
    stream = undefined;
    if (retryTimer !== undefined) clearTimeout(retryTimer);
    retryTimer = undefined;
    attempts = 0;
  };
}

/** Hands a local announcement to every subscriber at once, in subscription order. */
export function emitLocal(event: TovraEvent): void {
  deliver(event);
}
