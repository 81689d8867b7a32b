// Web push through the service worker: the server's key, and subscribing or unsubscribing this
// browser. The server is told last when subscribing and first when unsubscribing, so it never
// keeps an address the browser no longer answers.
import { api } from "../../core/api/facade";

export const WORKER_PATH = "/sw.js";

/** Decodes URL-safe Base64 with optional padding into bytes. */
export function decodeKey(key: string): Uint8Array<ArrayBuffer> {
  const padded = key + "=".repeat((4 - (key.length % 4)) % 4);
  const binary = atob(padded.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Whether this browser offers service workers, a push manager and notifications. */
export function pushSupported(): boolean {
  return (
    typeof navigator !== "undefined" &&
    "serviceWorker" in navigator &&
    typeof PushManager !== "undefined" &&
    typeof Notification !== "undefined"
  );
}

export type Permission = NotificationPermission | "unsupported";

export function currentPermission(): Permission {
  return typeof Notification === "undefined" ? "unsupported" : Notification.permission;
}

/** What the section shows at first: whether the keys are ephemeral and whether subscribed. */
export async function readPushState(): Promise<{ ephemeral: boolean; subscribed: boolean }> {
  const state = { ephemeral: false, subscribed: false };
  try {
    const keys = await api.pushVapid();
    state.ephemeral = keys?.ephemeral === true;
    if (keys?.enabled !== true) return state;
    const registration = await navigator.serviceWorker.getRegistration(WORKER_PATH);
    const subscription = await registration?.pushManager.getSubscription();
    state.subscribed = Boolean(subscription);
  } catch {
    // Shown as not subscribed.
  }
  return state;
}

export class PushRefused extends Error {}

/**
 * The worker's registration once it is active. Without any registration (the desktop window's
 * scheme cannot register one) waiting would never end, so that fails at once.
 */
async function activeRegistration(): Promise<ServiceWorkerRegistration> {
  if (!(await navigator.serviceWorker.getRegistration(WORKER_PATH))) {
    throw new Error("The service worker is not registered");
  }
  return navigator.serviceWorker.ready;
}

/**
 * Cancels this browser's subscription: the server first, then the browser. A refusal by the
 * server throws and keeps the browser's subscription.
 */
export async function unsubscribePush(): Promise<void> {
  const registration = await activeRegistration();
  const subscription = await registration.pushManager.getSubscription();
  if (!subscription) return;
  await api.pushUnsubscribe(subscription.endpoint);
  await subscription.unsubscribe();
}

/**
 * Subscribes this browser: the permission, the server's key, the browser's subscription, then
 * the server. Throws `PushRefused` with the text to show when the permission or the key is
 * missing; `onPermission` and `onKeys` report what was learnt on the way.
 */
export async function subscribePush(report: {
  onPermission: (p: Permission) => void;
  onEphemeral: (ephemeral: boolean) => void;
}): Promise<void> {
  const registration = await activeRegistration();
  const permission = await Notification.requestPermission();
  report.onPermission(permission);
  if (permission !== "granted") throw new PushRefused("Notification permission was not granted");
  const keys = await api.pushVapid();
  if (keys?.enabled !== true || !keys.public_key) {
    throw new PushRefused("This server has no push keys configured");
  }
  report.onEphemeral(keys.ephemeral === true);
  const subscription = await registration.pushManager.subscribe({
    userVisibleOnly: true,
    applicationServerKey: decodeKey(keys.public_key),
  });
  const json = subscription.toJSON();
  await api.pushSubscribe(subscription.endpoint, {
    p256dh: json.keys?.p256dh ?? "",
    auth: json.keys?.auth ?? "",
  });
}
