// The stand-in Tovra server: the REST operations under /api/ routed through the client's own
// operation table, the event stream, downloads, and the web client's build for every other path.
import {
  createServer as createHttpServer,
  type IncomingMessage,
  type ServerResponse,
} from "node:http";
import type { AddressInfo } from "node:net";
import { matchOperation } from "../../../apps/web/src/core/api/operations";
import type { Ctx, Routes, Upload } from "./context";
import { EventHub } from "./events";
import {
  badRequest,
  HttpError,
  mediaType,
  parseJsonBody,
  readBody,
  sendError,
  sendJson,
  sendNoContent,
} from "./http";
import { parseMultipart } from "./multipart";
import { accountRoutes, printResetLink, type ResetMailer } from "./ops/accounts";
import { agentEndpoints, agentRoutes } from "./ops/agents";
import { browserSignInRoutes } from "./ops/browser-signin";
import {
  FILE_PATH,
  fileRoutes,
  MAX_UPLOAD_BYTES,
  pictureDownload,
  rawFileRoutes,
  TOO_LARGE,
} from "./ops/files";
import { fixedRoutes } from "./ops/fixed";
import { FAKE_PROVIDER, fakeProvider, githubRoutes } from "./ops/github";
import { githubActivityRoutes } from "./ops/github-activity";
import { githubMirrorRoutes } from "./ops/github-mirror";
import { messagingRoutes } from "./ops/messaging";
import { personalRoutes } from "./ops/personal";
import { projectFileRoutes } from "./ops/project-files";
import { projectRoutes } from "./ops/projects";
import { pushRoutes } from "./ops/push";
import { reviewRoutes, SUBMIT_REVIEW_PATH, submitReview } from "./ops/reviews";
import { LISTENER_PATH, type WebhookSettings, Webhooks } from "./ops/webhooks";
import { workRoutes } from "./ops/work";
import { workspaceRoutes } from "./ops/workspaces";
import { tokenDigest } from "./secrets";
import { applySeed } from "./seed";
import { emptyState, loadStateFile, type State, StateFile, type StoredUser } from "./state";
import { DEFAULT_WEB_ROOT, serveWeb } from "./static";
import { type Clock, Store } from "./store";

export interface ServerOptions {
  /** Port to listen on; 0 (the default) picks a free one. */
  port?: number;
  /** Address to listen on; 127.0.0.1 by default. */
  host?: string;
  /** Seed data (the format of README.md), applied when no data file holds a state yet. */
  seed?: unknown;
  /** A JSON file the state is loaded from and written to after changes. */
  dataFile?: string;
  /** The folder of the web client's build; apps/desktop/web/dist by default. */
  webRoot?: string;
  /** The current time; tests move it to expire codes and links. */
  clock?: Clock;
  /** Interval of the event stream's keep-alive comments. */
  keepAliveMs?: number;
  /** Where password reset links go; printed to standard output by default. */
  mailer?: ResetMailer;
  /** Signing key, retries and timeout of outbound webhook deliveries. */
  webhooks?: WebhookSettings;
  /** The address people open the web client at, for the links in mail; the listener's own by default. */
  publicUrl?: string;
}

export interface DevServer {
  /** http://host:port, without a trailing slash. */
  url: string;
  store: Store;
  webhooks: Webhooks;
  /** Stops listening, ends event streams and writes pending changes. */
  close(): Promise<void>;
}

const JSON_LIMIT = 32 * 1024 * 1024;
// A multipart body carries the file and a little framing around it.
const UPLOAD_BODY_LIMIT = MAX_UPLOAD_BYTES + 64 * 1024;

/** A file key from its address; a malformed escape is the caller's error. */
function decodedKey(encoded: string): string {
  try {
    return decodeURIComponent(encoded);
  } catch {
    throw new HttpError(400, "malformed file address");
  }
}

/** Paths that image and link elements load, which may carry the token as `access_token`. */
function acceptsQueryToken(name: string | undefined, pathname: string): boolean {
  return pathname === "/api/events" || pathname.startsWith(FILE_PATH) || name === "attachmentURL";
}

function allRoutes(mailer: ResetMailer, linkBase: () => string): Routes {
  return {
    ...fixedRoutes(),
    ...accountRoutes(mailer, linkBase),
    ...browserSignInRoutes(),
    ...workspaceRoutes(),
    ...projectRoutes(),
    ...messagingRoutes(),
    ...workRoutes(),
    ...fileRoutes(),
    ...projectFileRoutes(),
    ...personalRoutes(),
    ...agentRoutes(),
    ...githubRoutes(),
    ...githubMirrorRoutes(),
    ...githubActivityRoutes(),
    ...reviewRoutes(),
    ...pushRoutes(),
  };
}

export async function createServer(options: ServerOptions = {}): Promise<DevServer> {
  const clock = options.clock ?? (() => new Date());
  const webRoot = options.webRoot ?? DEFAULT_WEB_ROOT;
  const loaded = options.dataFile ? await loadStateFile(options.dataFile) : undefined;
  const state: State = loaded ?? emptyState();
  const file = options.dataFile ? new StateFile(options.dataFile, () => state) : undefined;
  let store: Store | undefined;
  const events = new EventHub(
    (ws, user) => store?.isMember(ws, user) ?? false,
    options.keepAliveMs ?? 15_000,
  );
  store = new Store(state, clock, () => file?.changed(), events);
  if (!loaded && options.seed !== undefined) await applySeed(store, options.seed);

  const webhooks = new Webhooks(store, options.webhooks);
  let ownUrl = "";
  const linkBase = () => (options.publicUrl ?? ownUrl).replace(/\/+$/, "");
  const routes = { ...allRoutes(options.mailer ?? printResetLink, linkBase), ...webhooks.routes() };
  const raw = rawFileRoutes();
  const outsideTable = agentEndpoints();
  const ready = store;

  function userFor(req: IncomingMessage, query: URLSearchParams, queryToken: boolean) {
    const header = req.headers.authorization ?? "";
    const match = /^Bearer\s+(\S+)\s*$/i.exec(header);
    const token = match?.[1] ?? (queryToken ? query.get("access_token") : null) ?? "";
    if (token === "") return undefined;
    const digest = tokenDigest(token);
    const session = state.sessions.find((s) => s.token_digest === digest);
    const user = session && ready.user(session.user_id);
    return user ? { user, digest } : undefined;
  }

  function context(
    req: IncomingMessage,
    url: URL,
    params: Record<string, string>,
    auth?: { user: StoredUser; digest: string },
  ): Ctx {
    let body: Promise<Record<string, unknown>> | undefined;
    let upload: Promise<Upload> | undefined;
    return {
      store: ready,
      user: auth?.user as StoredUser,
      tokenDigest: auth?.digest ?? "",
      params,
      query: url.searchParams,
      req,
      json: () => {
        body ??= readBody(req, JSON_LIMIT, "Request body is too large").then(parseJsonBody);
        return body;
      },
      upload: () => {
        upload ??= (async (): Promise<Upload> => {
          const type = mediaType(req.headers["content-type"]);
          const bytes = await readBody(req, UPLOAD_BODY_LIMIT, TOO_LARGE);
          if (type === "application/json") {
            const value = parseJsonBody(bytes).url;
            if (typeof value !== "string") throw badRequest("url is required");
            return { kind: "url", url: value };
          }
          if (type !== "multipart/form-data")
            throw badRequest("expected a multipart form with a field named file");
          const file = parseMultipart(bytes, req.headers["content-type"]).find(
            (p) => p.name === "file",
          );
          if (!file) throw badRequest("expected a multipart field named file");
          return { kind: "file", file };
        })();
        return upload;
      },
    };
  }

  async function api(req: IncomingMessage, res: ServerResponse, url: URL, rawPath: string) {
    const method = req.method ?? "GET";
    const match = matchOperation(method, rawPath);
    const queryToken = acceptsQueryToken(match?.name, url.pathname);
    const auth = userFor(req, url.searchParams, queryToken);
    const signedIn = () => {
      if (!auth) throw new HttpError(401, "Sign in to continue");
      return auth;
    };

    if (url.pathname === "/api/events" && method === "GET") {
      const { user, digest } = signedIn();
      return events.open(res, user.id, digest);
    }
    if (url.pathname.startsWith(FILE_PATH) && method === "GET") {
      signedIn();
      const key = decodedKey(url.pathname.slice(FILE_PATH.length));
      return pictureDownload(ready, key, url.searchParams.get("download") === "1", res);
    }
    const endpoint = outsideTable[`${method} ${url.pathname}`];
    if (endpoint) return sendJson(res, 200, await endpoint.run(context(req, url, {}, auth)));
    if (url.pathname === SUBMIT_REVIEW_PATH && method === "POST") {
      return sendJson(res, 201, await submitReview(context(req, url, {}, signedIn())));
    }
    if (!match) throw new HttpError(404, `No operation answers ${method} ${url.pathname}`);

    const rawRoute = raw[match.name];
    if (rawRoute) return rawRoute(context(req, url, match.params, signedIn()), res);
    const route = routes[match.name];
    if (!route) throw new HttpError(501, `"${match.name}" is not available on this server`);
    const ctx = context(req, url, match.params, route.public ? auth : signedIn());
    const result = await route.run(ctx);
    if (result === undefined) sendNoContent(res);
    else sendJson(res, 200, result);
  }

  const server = createHttpServer(async (req, res) => {
    const rawPath = (req.url ?? "/").split("?")[0] ?? "/";
    let url: URL;
    try {
      url = new URL(req.url ?? "/", "http://devserver");
    } catch {
      return sendError(res, 400, "malformed request address");
    }
    if (url.pathname.startsWith(LISTENER_PATH)) {
      try {
        return await webhooks.receive(req, res, url.pathname.slice(LISTENER_PATH.length));
      } catch (error) {
        return sendError(res, error instanceof HttpError ? error.status : 500, String(error));
      }
    }
    if (url.pathname.startsWith(FAKE_PROVIDER)) {
      try {
        return await fakeProvider(ready, req, res, url);
      } catch (error) {
        if (!res.headersSent) sendError(res, 400, String(error));
        return;
      }
    }
    if (!url.pathname.startsWith("/api/")) {
      try {
        return await serveWeb(webRoot, req, res, url.pathname);
      } catch (error) {
        console.error(`error serving ${url.pathname}: ${String(error)}`);
        if (!res.headersSent) sendError(res, 500, "internal error");
        else res.destroy();
        return;
      }
    }
    // Other origins (saved connections of a client served elsewhere) call with a bearer token,
    // never with cookies, so any origin may read the answers.
    res.setHeader("Access-Control-Allow-Origin", "*");
    if (req.method === "OPTIONS") {
      res.writeHead(204, {
        "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE",
        "Access-Control-Allow-Headers": "Authorization, Content-Type",
        "Access-Control-Max-Age": "600",
      });
      return res.end();
    }
    try {
      await api(req, res, url, rawPath);
    } catch (error) {
      if (res.headersSent) {
        res.destroy();
      } else if (error instanceof HttpError) {
        sendError(res, error.status, error.message);
      } else {
        console.error(`error in ${req.method} ${url.pathname}: ${String(error)}`);
        sendError(res, 500, "internal error");
      }
    }
  });

  // Idle connections stay open longer than clients (and the shell's proxy) keep them, so a
  // client never sends on a connection this server is closing at that moment.
  server.keepAliveTimeout = 65_000;
  await new Promise<void>((done, fail) => {
    server.once("error", fail);
    server.listen(options.port ?? 0, options.host ?? "127.0.0.1", () => {
      server.off("error", fail);
      done();
    });
  });
  const address = server.address() as AddressInfo;
  const host = address.family === "IPv6" ? `[${address.address}]` : address.address;
  const url = `http://${host}:${address.port}`;
  ownUrl = url;
  // Test listeners are called on this machine, also when the server listens on every address.
  const unspecified = address.address === "0.0.0.0" || address.address === "::";
  webhooks.ownUrl = unspecified ? `http://127.0.0.1:${address.port}` : url;

  return {
    url,
    store: ready,
    webhooks,
    async close() {
      events.close();
      await webhooks.idle();
      await new Promise<void>((done) => {
        server.close(() => done());
        server.closeAllConnections();
      });
      await file?.flush();
    },
  };
}
