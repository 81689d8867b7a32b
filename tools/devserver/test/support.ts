// Helpers for tests that drive the stand-in server over real HTTP on a loopback port.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach } from "vitest";
import { createServer, type DevServer, type ServerOptions } from "../src/server";

// Answers and events are read loosely in tests: a wrong shape fails the expectation anyway.
// biome-ignore lint/suspicious/noExplicitAny: see above
export type Loose = any;

const cleanups: (() => Promise<void> | void)[] = [];

afterEach(async () => {
  while (cleanups.length > 0) await cleanups.pop()?.();
});

export function tempDir(): string {
  const dir = mkdtempSync(join(tmpdir(), "devserver-test-"));
  cleanups.push(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

/** A tiny stand-in for the web client's build. */
export function webRoot(): string {
  const dir = tempDir();
  writeFileSync(join(dir, "index.html"), "<!doctype html><title>Tovra</title><div id=root></div>");
  return dir;
}

/** A server on a free port, closed after the test. */
export async function start(options: ServerOptions = {}): Promise<DevServer> {
  const server = await createServer({ webRoot: webRoot(), ...options });
  cleanups.push(() => server.close());
  return server;
}

/** A settable clock for expiry tests. */
export function manualClock(start = Date.parse("2030-01-01T12:00:00.000Z")) {
  let now = start;
  return {
    clock: () => new Date(now),
    advance(ms: number) {
      now += ms;
    },
  };
}

export interface Answer<T = Loose> {
  status: number;
  body: T;
  headers: Headers;
}

/** A JSON call: the body is sent as JSON unless it is FormData or a string. */
export async function call<T = Loose>(
  server: DevServer,
  method: string,
  path: string,
  options: { token?: string; body?: unknown; headers?: Record<string, string> } = {},
): Promise<Answer<T>> {
  const headers: Record<string, string> = { ...options.headers };
  if (options.token) headers.Authorization = `Bearer ${options.token}`;
  let body: FormData | string | undefined;
  if (options.body instanceof FormData || typeof options.body === "string") body = options.body;
  else if (options.body !== undefined) {
    body = JSON.stringify(options.body);
    headers["Content-Type"] = "application/json";
  }
  const res = await fetch(server.url + path, { method, headers, body });
  const text = await res.text();
  let parsed: unknown = text;
  if ((res.headers.get("content-type") ?? "").includes("json") && text !== "") {
    parsed = JSON.parse(text);
  }
  return { status: res.status, body: parsed as T, headers: res.headers };
}

export interface Person {
  token: string;
  user: { id: string; name: string; email: string };
  workspaces: { id: string; slug: string; role: string }[];
}

let counter = 0;

/** Registers a new person; each gets their own workspace. */
export async function register(server: DevServer, name = "Ada Lovelace"): Promise<Person> {
  counter++;
  const res = await call(server, "POST", "/api/auth/register", {
    body: { name, email: `person${counter}-${Date.now()}@example.com`, password: "correct horse" },
  });
  if (res.status !== 200)
    throw new Error(`register failed: ${res.status} ${JSON.stringify(res.body)}`);
  return res.body as Person;
}

/** Adds `person` to `owner`'s first workspace with a role. */
export async function addMember(server: DevServer, owner: Person, person: Person, role = "member") {
  const res = await call(server, "POST", `/api/workspaces/${owner.workspaces[0]?.id}/invite`, {
    token: owner.token,
    body: { email: person.user.email, role },
  });
  if (res.status !== 200)
    throw new Error(`invite failed: ${res.status} ${JSON.stringify(res.body)}`);
}

export async function createProject(server: DevServer, owner: Person, key = "ABC") {
  const res = await call(server, "POST", "/api/projects", {
    token: owner.token,
    body: { workspace_id: owner.workspaces[0]?.id, name: `Project ${key}`, key },
  });
  if (res.status !== 200)
    throw new Error(`project failed: ${res.status} ${JSON.stringify(res.body)}`);
  const chat = await call(server, "GET", `/api/projects/${res.body.id}/conversation`, {
    token: owner.token,
  });
  return { project: res.body, chatId: chat.body.id as string };
}

export interface EventStream {
  /** Resolves with the first event (from now on or already received) that matches. */
  next(match: (e: Loose) => boolean, ms?: number): Promise<Loose>;
  /** Every event received so far. */
  events: Loose[];
  /** Resolves when the server ended the stream. */
  ended: Promise<void>;
  close(): void;
}

/** Opens the event stream with the token in `access_token`, as the web client does. */
export async function openEvents(server: DevServer, token: string): Promise<EventStream> {
  const abort = new AbortController();
  const res = await fetch(`${server.url}/api/events?access_token=${encodeURIComponent(token)}`, {
    signal: abort.signal,
  });
  if (res.status !== 200 || !res.body) throw new Error(`event stream answered ${res.status}`);
  const events: Loose[] = [];
  const waiters = new Set<() => boolean>();
  let buffer = "";
  const ended = (async () => {
    const decoder = new TextDecoder();
    try {
      for await (const chunk of res.body as unknown as AsyncIterable<Uint8Array>) {
        buffer += decoder.decode(chunk, { stream: true });
        let end = buffer.indexOf("\n\n");
        while (end >= 0) {
          const block = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          for (const line of block.split("\n")) {
            if (line.startsWith("data: ")) events.push(JSON.parse(line.slice(6)));
          }
          end = buffer.indexOf("\n\n");
        }
        for (const wake of waiters) wake();
      }
    } catch {
      // aborted by close()
    }
  })();
  cleanups.push(() => abort.abort());
  return {
    events,
    ended,
    close: () => abort.abort(),
    next(match, ms = 3000) {
      return new Promise((done, fail) => {
        const check = () => {
          const found = events.find(match);
          if (found === undefined) return false;
          waiters.delete(check);
          clearTimeout(timer);
          done(found);
          return true;
        };
        const timer = setTimeout(() => {
          waiters.delete(check);
          fail(new Error(`no matching event within ${ms} ms; got ${JSON.stringify(events)}`));
        }, ms);
        if (!check()) waiters.add(check);
      });
    },
  };
}
