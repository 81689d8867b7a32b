// Stands in for the event stream module: components subscribe as usual, and a test hands events
// straight to them. Mock the module with
//   vi.mock(".../src/core/events", () => import(".../test/support/fake-events"));
import type { TovraEvent } from "../../src/core/events";

type Handler = (event: TovraEvent) => void;

const handlers: Handler[] = [];

export function subscribe(handler: Handler): () => void {
  handlers.push(handler);
  return () => handlers.splice(handlers.indexOf(handler), 1);
}

/** Hands the event to everyone subscribed now. */
export function deliver(event: TovraEvent): void {
  for (const handler of handlers.slice()) handler(event);
}

/** Drops every subscriber (for after a test whose components were not unmounted). */
export function forgetSubscribers(): void {
  handlers.length = 0;
}

/** The local store's announcements reach the subscribers as the real bus hands them on. */
export const emitLocal = deliver;
