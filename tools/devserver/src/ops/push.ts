// Web push: the application-server (VAPID) key and the subscriptions of each person. The key
// pair is made at every start and never kept, so the answer says it is ephemeral. This stand-in
// stores subscriptions but sends no pushes: delivering one needs the browser maker's push
// service, which is out of reach here.
import { generateKeyPairSync } from "node:crypto";
import { type Ctx, nonEmpty, optObject, type Routes, text } from "../context";
import { badRequest } from "../http";

/** The uncompressed P-256 public key in URL-safe Base64 without padding. */
function newPublicKey(): string {
  const { publicKey } = generateKeyPairSync("ec", { namedCurve: "prime256v1" });
  const jwk = publicKey.export({ format: "jwk" });
  const coordinate = (value: string | undefined) => Buffer.from(value ?? "", "base64url");
  return Buffer.concat([Buffer.from([4]), coordinate(jwk.x), coordinate(jwk.y)]).toString(
    "base64url",
  );
}

function endpointOf(body: Record<string, unknown>): string {
  const endpoint = nonEmpty(body, "endpoint");
  let url: URL;
  try {
    url = new URL(endpoint);
  } catch {
    throw badRequest("endpoint must be an address");
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") {
    throw badRequest("endpoint must be an http(s) address");
  }
  return endpoint;
}

async function subscribe(ctx: Ctx) {
  const body = await ctx.json();
  const endpoint = endpointOf(body);
  const keys = optObject(body, "keys") ?? {};
  const subscription = {
    endpoint,
    p256dh: keys.p256dh === undefined ? "" : text(keys, "p256dh"),
    auth: keys.auth === undefined ? "" : text(keys, "auth"),
    created_at: ctx.store.now(),
  };
  const mine = (ctx.store.state.push_subscriptions[ctx.user.id] ?? []).filter(
    (s) => s.endpoint !== endpoint,
  );
  mine.push(subscription);
  ctx.store.state.push_subscriptions[ctx.user.id] = mine;
  ctx.store.changed();
  return { subscribed: true };
}

async function unsubscribe(ctx: Ctx) {
  const endpoint = endpointOf(await ctx.json());
  const mine = ctx.store.state.push_subscriptions[ctx.user.id] ?? [];
  ctx.store.state.push_subscriptions[ctx.user.id] = mine.filter((s) => s.endpoint !== endpoint);
  ctx.store.changed();
  return { subscribed: false };
}

export function pushRoutes(): Routes {
  const publicKey = newPublicKey();
  return {
    pushVapid: {
      public: true,
      run: () => ({ enabled: true, public_key: publicKey, ephemeral: true }),
    },
    pushSubscribe: { run: subscribe },
    pushUnsubscribe: { run: unsubscribe },
  };
}
