// Outbound webhooks: subscriptions per project, and deliveries that really leave this server.
// Every matching event is POSTed as a JSON envelope signed with HMAC-SHA256 of the body under
// the subscription's secret (header X-Tovra-Signature-256: "sha256=<hex>"); a failed delivery
// is tried again a bounded number of times and each delivery is recorded.
//
// Secrets: a subscription's secret is derived from this server's signing key and the
// subscription's id, shown once when it is created and never stored; the state keeps a hint.
// The key comes from the options (or TOVRA_WEBHOOK_KEY); without one it is random per process,
// so secrets of a data file's subscriptions change with a restart.
import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Project, Webhook, WebhookDelivery } from "../../../../apps/web/src/core/records";
import { type Ctx, optBool, optText, optTextList, param, type Routes } from "../context";
import { badRequest, HttpError, notFound, readBody, sendError, sendNoContent } from "../http";
import { newId, type StoredWebhook } from "../state";
import type { EmitObserver, Store } from "../store";

export const SIGNATURE_HEADER = "X-Tovra-Signature-256";
/** The test listeners this server hosts, outside the REST interface: /hooks/<subscription id>. */
export const LISTENER_PATH = "/hooks/";
export const TEST_EVENT = "webhook.test";

/** The event types this server sends, offered to subscribers. */
export const CATALOG = [
  "message.created",
  "message.updated",
  "message.deleted",
  "reaction.updated",
  "conversation.cleared",
  "thread.created",
  "issue.created",
  "issue.updated",
  "todo.created",
  "todo.updated",
  "todo.changed",
  "brief.created",
  "brief.updated",
  "project.updated",
  "review.created",
  "review.responded",
  "attachment.created",
];

const DELIVERIES_KEPT = 50;
const LISTENER_BODY_LIMIT = 1024 * 1024;

export interface WebhookSettings {
  /** The key subscription secrets are derived from. */
  signingKey?: string;
  /** Pauses before the second, third… attempt; their count bounds the retries. */
  retryDelaysMs?: number[];
  /** How long one attempt may take. */
  timeoutMs?: number;
}

function safeUrl(value: string): string {
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw badRequest("url must be an http or https address");
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") {
    throw badRequest("url must be an http or https address");
  }
  return url.href;
}

export function signature(secret: string, body: string): string {
  return `sha256=${createHmac("sha256", secret).update(body).digest("hex")}`;
}

export class Webhooks {
  /** This server's own address, for the test listeners; set once it listens. */
  ownUrl = "";
  private readonly key: Buffer;
  private readonly retryDelays: number[];
  private readonly timeoutMs: number;
  private readonly running = new Set<Promise<void>>();

  constructor(
    private readonly store: Store,
    settings: WebhookSettings = {},
  ) {
    const key = settings.signingKey ?? process.env.TOVRA_WEBHOOK_KEY;
    this.key = key ? Buffer.from(key) : randomBytes(32);
    this.retryDelays = settings.retryDelaysMs ?? [250, 1000];
    this.timeoutMs = settings.timeoutMs ?? 5000;
    const observe: EmitObserver = (project, type, data) => this.onEvent(project, type, data);
    store.observers.push(observe);
  }

  secretOf(id: string): string {
    return `whsec_${createHmac("sha256", this.key).update(`webhook:${id}`).digest("base64url")}`;
  }

  /** Resolves when every delivery under way has finished (tests, and closing). */
  async idle(): Promise<void> {
    while (this.running.size > 0) await Promise.allSettled([...this.running]);
  }

  private present(hook: StoredWebhook): Webhook {
    return {
      id: hook.id,
      url: hook.url,
      events: [...hook.events],
      active: hook.active,
      secret_hint: hook.secret_hint,
    };
  }

  private hookOf(ctx: Ctx): { hook: StoredWebhook; project: Project } {
    const hook = this.store.state.webhooks.find((h) => h.id === param(ctx, "id"));
    if (!hook) throw notFound();
    return { hook, project: this.store.project(hook.project_id, ctx.user) };
  }

  private onEvent(
    project: Project,
    type: string,
    data: Record<string, unknown> | ((userId: string) => Record<string, unknown>),
  ): void {
    for (const hook of this.store.state.webhooks) {
      if (hook.project_id !== project.id || !hook.active) continue;
      if (!hook.events.includes("*") && !hook.events.includes(type)) continue;
      // Per-reader details (whose reaction is whose) are given as the subscriber sees them.
      const payload = typeof data === "function" ? data(hook.created_by) : data;
      this.track(this.deliver(hook, type, payload));
    }
  }

  private track(delivery: Promise<void>): Promise<void> {
    this.running.add(delivery);
    void delivery.finally(() => this.running.delete(delivery));
    return delivery;
  }

  private async deliver(
    hook: StoredWebhook,
    type: string,
    data: Record<string, unknown>,
  ): Promise<void> {
    const createdAt = this.store.now();
    const body = JSON.stringify({
      id: newId(),
      type,
      project_id: hook.project_id,
      created_at: createdAt,
      data,
    });
    const headers = {
      "Content-Type": "application/json",
      "User-Agent": "Tovra-Webhooks",
      "X-Tovra-Event": type,
      [SIGNATURE_HEADER]: signature(this.secretOf(hook.id), body),
    };
    const started = performance.now();
    let attempts = 0;
    let status: number | null = null;
    let success = false;
    for (;;) {
      attempts++;
      try {
        const res = await fetch(hook.url, {
          method: "POST",
          headers,
          body,
          redirect: "manual",
          signal: AbortSignal.timeout(this.timeoutMs),
        });
        await res.arrayBuffer().catch(() => undefined);
        status = res.status;
        success = res.status >= 200 && res.status < 300;
      } catch {
        status = null;
        success = false;
      }
      const pause = this.retryDelays[attempts - 1];
      if (success || pause === undefined) break;
      await new Promise((done) => setTimeout(done, pause));
    }
    const delivery: WebhookDelivery = {
      event_type: type,
      status_code: status,
      attempts,
      duration_ms: Math.round(performance.now() - started),
      success,
      created_at: createdAt,
    };
    const all = this.store.state.webhook_deliveries;
    all[hook.id] = [delivery, ...(all[hook.id] ?? [])].slice(0, DELIVERIES_KEPT);
    this.store.changed();
  }

  /** The hosted test listener: accepts a delivery whose signature is right. */
  async receive(req: IncomingMessage, res: ServerResponse, id: string): Promise<void> {
    const hook = this.store.state.webhooks.find((h) => h.id === id && h.tovra_managed);
    if (!hook || req.method !== "POST") return sendError(res, 404, "no such listener");
    const body = (await readBody(req, LISTENER_BODY_LIMIT, "delivery too large")).toString();
    const given = Buffer.from(String(req.headers[SIGNATURE_HEADER.toLowerCase()] ?? ""));
    const expected = Buffer.from(signature(this.secretOf(hook.id), body));
    if (given.length !== expected.length || !timingSafeEqual(given, expected)) {
      return sendError(res, 401, "signature does not match");
    }
    sendNoContent(res);
  }

  routes(): Routes {
    return {
      listWebhooks: {
        run: (ctx) => {
          const project = this.store.project(param(ctx, "projectId"), ctx.user);
          const webhooks = this.store.state.webhooks
            .filter((h) => h.project_id === project.id)
            .map((h) => this.present(h));
          return { webhooks, catalog: CATALOG };
        },
      },
      createWebhook: { run: (ctx) => this.create(ctx) },
      updateWebhook: {
        run: async (ctx) => {
          const { hook } = this.hookOf(ctx);
          const active = optBool(await ctx.json(), "active");
          if (active !== undefined) hook.active = active;
          this.store.changed();
          return this.present(hook);
        },
      },
      deleteWebhook: {
        run: (ctx) => {
          const { hook } = this.hookOf(ctx);
          const list = this.store.state.webhooks;
          list.splice(list.indexOf(hook), 1);
          this.store.changed();
          return { deleted: true };
        },
      },
      webhookDeliveries: {
        run: (ctx) => {
          const { hook } = this.hookOf(ctx);
          return { deliveries: this.store.state.webhook_deliveries[hook.id] ?? [] };
        },
      },
      testWebhook: {
        run: async (ctx) => {
          const { hook } = this.hookOf(ctx);
          await this.track(
            this.deliver(hook, TEST_EVENT, { message: "A test delivery from Tovra" }),
          );
          const [delivery] = this.store.state.webhook_deliveries[hook.id] ?? [];
          return { delivery };
        },
      },
    };
  }

  private async create(ctx: Ctx): Promise<Webhook> {
    const project = this.store.project(param(ctx, "projectId"), ctx.user);
    const body = await ctx.json();
    const managed = optBool(body, "tovra_managed") === true;
    const events = optTextList(body, "events") ?? [];
    if (events.length === 0) throw badRequest("events must name at least one event type");
    if (events.some((e) => e !== "*" && !/^[a-z_]+\.[a-z_*]+$/.test(e))) {
      throw badRequest('events must be "*" or names like "issue.created"');
    }
    const id = newId();
    let url: string;
    if (managed) {
      if (!this.ownUrl) throw new HttpError(503, "the test listener is not ready");
      url = `${this.ownUrl}${LISTENER_PATH}${id}`;
    } else {
      url = safeUrl((optText(body, "url") ?? "").trim());
    }
    const secret = this.secretOf(id);
    const hook: StoredWebhook = {
      id,
      project_id: project.id,
      url,
      events: [...new Set(events)],
      active: true,
      secret_hint: `whsec_…${secret.slice(-4)}`,
      tovra_managed: managed,
      created_by: ctx.user.id,
      created_at: this.store.now(),
    };
    this.store.state.webhooks.push(hook);
    this.store.changed();
    return { ...this.present(hook), secret };
  }
}
