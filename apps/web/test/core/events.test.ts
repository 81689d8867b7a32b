import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emitLocal, subscribe, type TovraEvent } from "../../src/core/events";
import { connect, disconnect, enterLocal } from "../../src/core/session";

/** An EventSource stand-in the test drives by hand. */
class FakeEventSource {
  static all: FakeEventSource[] = [];
  onopen: ((e: Event) => void) | null = null;
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: Event) => void) | null = null;
  closed = false;
  readonly withCredentials: boolean;

  constructor(
    readonly url: string,
    init?: EventSourceInit,
  ) {
    this.withCredentials = init?.withCredentials ?? false;
    FakeEventSource.all.push(this);
  }

  close() {
    this.closed = true;
  }

  open() {
    this.onopen?.(new Event("open"));
  }

  send(data: string) {
    this.onmessage?.(new MessageEvent("message", { data }));
  }

  fail() {
    this.onerror?.(new Event("error"));
  }
}

const sources = () => FakeEventSource.all;
const latest = () => sources()[sources().length - 1] as FakeEventSource;
const open = () => sources().filter((s) => !s.closed);

const event = (type: string, project_id = "p1"): TovraEvent => ({ type, project_id, data: {} });

let unsubscribers: (() => void)[] = [];
function listen(handler: (e: TovraEvent) => void = () => {}) {
  const off = subscribe(handler);
  unsubscribers.push(off);
  return off;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal("EventSource", FakeEventSource);
  FakeEventSource.all = [];
  localStorage.clear();
  disconnect();
});

afterEach(() => {
  for (const off of unsubscribers) off();
  unsubscribers = [];
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the event bus", () => {
  it("opens the stream at the stored address with the encoded token, without credentials", () => {
    connect("https://srv.example", "a b+c");
    listen();
    expect(sources()).toHaveLength(1);
    expect(latest().url).toBe("https://srv.example/api/events?access_token=a%20b%2Bc");
    expect(latest().withCredentials).toBe(false);
  });

  it("uses the page's own origin and no query without a token", () => {
    listen();
    expect(latest().url).toBe("/api/events");
  });

  it("shares one stream between subscribers and closes it after the last leaves", () => {
    const first = listen();
    const second = listen();
    expect(sources()).toHaveLength(1);
    first();
    expect(open()).toHaveLength(1);
    second();
    expect(open()).toHaveLength(0);
    // A new subscriber starts afresh.
    listen();
    expect(sources()).toHaveLength(2);
  });

  it("delivers each message to every subscriber in subscription order", () => {
    const seen: string[] = [];
    listen((e) => seen.push(`a:${e.type}`));
    listen((e) => seen.push(`b:${e.type}`));
    latest().send(JSON.stringify(event("message.created")));
    expect(seen).toEqual(["a:message.created", "b:message.created"]);
  });

  it("drops a message that is not JSON and still delivers later ones", () => {
    const seen: TovraEvent[] = [];
    listen((e) => seen.push(e));
    latest().send("not json {");
    latest().send(JSON.stringify(event("issue.updated", "p2")));
    expect(seen).toEqual([event("issue.updated", "p2")]);
  });

  it("retries after 1, 2, 4, 8, 16 and then 30 seconds", () => {
    listen();
    const delays = [1_000, 2_000, 4_000, 8_000, 16_000, 30_000, 30_000];
    for (const delay of delays) {
      const count = sources().length;
      latest().fail();
      expect(latest().closed).toBe(true);
      vi.advanceTimersByTime(delay - 1);
      expect(sources()).toHaveLength(count);
      vi.advanceTimersByTime(1);
      expect(sources()).toHaveLength(count + 1);
    }
  });

  it("starts again at 1 second after a successful open", () => {
    listen();
    for (const delay of [1_000, 2_000, 4_000]) {
      latest().fail();
      vi.advanceTimersByTime(delay);
    }
    // The fourth attempt opens, then breaks: the next delay is 1 s again.
    latest().open();
    latest().fail();
    const count = sources().length;
    vi.advanceTimersByTime(999);
    expect(sources()).toHaveLength(count);
    vi.advanceTimersByTime(1);
    expect(sources()).toHaveLength(count + 1);
  });

  it("cancels a pending retry when the last subscriber leaves", () => {
    const off = listen();
    latest().fail();
    off();
    vi.advanceTimersByTime(60_000);
    expect(sources()).toHaveLength(1);
  });

  it("does not open earlier when a subscriber arrives while a retry waits", () => {
    listen();
    latest().fail();
    listen();
    expect(sources()).toHaveLength(1);
    vi.advanceTimersByTime(1_000);
    expect(sources()).toHaveLength(2);
  });

  it("uses a changed token from the next reconnection on", () => {
    connect("", "old");
    listen();
    connect("", "new");
    expect(latest().url).toBe("/api/events?access_token=old");
    latest().fail();
    vi.advanceTimersByTime(1_000);
    expect(latest().url).toBe("/api/events?access_token=new");
  });

  it("opens no stream in local mode, and local announcements still arrive", () => {
    enterLocal();
    const seen: TovraEvent[] = [];
    listen((e) => seen.push(e));
    listen();
    expect(sources()).toHaveLength(0);
    const created = { ...event("thread.created"), data: { conversation_id: "c1" } };
    emitLocal(created);
    expect(seen).toEqual([created]);
  });

  it("stops reconnecting once local mode is entered", () => {
    listen();
    enterLocal();
    latest().fail();
    vi.advanceTimersByTime(60_000);
    expect(sources()).toHaveLength(1);
  });

  it("keeps delivering to others when one subscriber throws", () => {
    const seen: string[] = [];
    listen(() => {
      throw new Error("broken screen");
    });
    listen((e) => seen.push(e.type));
    const reported = vi.fn();
    const original = globalThis.queueMicrotask;
    vi.stubGlobal("queueMicrotask", reported);
    emitLocal(event("todo.changed"));
    vi.stubGlobal("queueMicrotask", original);
    expect(seen).toEqual(["todo.changed"]);
    expect(reported).toHaveBeenCalledTimes(1);
  });
});
