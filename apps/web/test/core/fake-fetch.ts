// A fetch stand-in on globalThis that records each request and answers from a queue or a
// responder function.
import { vi } from "vitest";

export interface SeenRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  credentials: RequestCredentials | undefined;
  cache: RequestCache | undefined;
  body: BodyInit | null | undefined;
  signal: AbortSignal | null | undefined;
}

export type Responder = (request: SeenRequest) => Response | Promise<Response>;

export function json(body: unknown, status = 200, headers: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { "Content-Type": "application/json", ...headers },
  });
}

export function installFakeFetch(responder: Responder = () => new Response(null, { status: 204 })) {
  const seen: SeenRequest[] = [];
  let respond = responder;
  const fake = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((value, key) => {
      headers[key.toLowerCase()] = value;
    });
    const request: SeenRequest = {
      url: String(input),
      method: init.method ?? "GET",
      headers,
      credentials: init.credentials,
      cache: init.cache,
      body: init.body,
      signal: init.signal,
    };
    seen.push(request);
    return respond(request);
  });
  vi.stubGlobal("fetch", fake);
  return {
    seen,
    last: () => seen[seen.length - 1] as SeenRequest,
    respondWith(next: Responder) {
      respond = next;
    },
  };
}
