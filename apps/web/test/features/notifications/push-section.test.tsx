import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../src/core/api/error";
import { NotificationsSection } from "../../../src/features/notifications/NotificationsSection";

const mocks = vi.hoisted(() => ({
  api: { pushVapid: vi.fn(), pushSubscribe: vi.fn(), pushUnsubscribe: vi.fn() },
}));
vi.mock("../../../src/core/api/facade", () => ({ api: mocks.api }));

// The browser's side: one registration whose push manager records the order of calls.
const calls: string[] = [];
let current: { endpoint: string; unsubscribe: () => Promise<boolean>; toJSON: () => object } | null;
const subscription = (endpoint: string) => ({
  endpoint,
  unsubscribe: async () => {
    calls.push("browser unsubscribe");
    current = null;
    return true;
  },
  toJSON: () => ({ endpoint, keys: { p256dh: "P", auth: "A" } }),
});
const pushManager = {
  getSubscription: async () => current,
  subscribe: vi.fn(async (options: { applicationServerKey: Uint8Array }) => {
    calls.push(`browser subscribe ${options.applicationServerKey.length}`);
    current = subscription("https://push.example/1");
    return current;
  }),
};
const registration = { pushManager };
let permissionAnswer: NotificationPermission = "granted";

beforeEach(() => {
  calls.length = 0;
  current = null;
  pushManager.subscribe.mockClear();
  permissionAnswer = "granted";
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.api.pushVapid.mockResolvedValue({
    enabled: true,
    public_key:
      "BAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    ephemeral: true,
  });
  mocks.api.pushSubscribe.mockImplementation(async () => calls.push("server subscribe"));
  mocks.api.pushUnsubscribe.mockImplementation(async () => calls.push("server unsubscribe"));
  vi.stubGlobal("PushManager", class {});
  vi.stubGlobal(
    "Notification",
    Object.assign(class {}, {
      permission: "default",
      requestPermission: async () => permissionAnswer,
    }),
  );
  Object.defineProperty(navigator, "serviceWorker", {
    configurable: true,
    value: { ready: Promise.resolve(registration), getRegistration: async () => registration },
  });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  Reflect.deleteProperty(navigator, "serviceWorker");
});

const pushButton = (name: string) => screen.findByRole("button", { name });

describe("the push half", () => {
  it("subscribes browser first and server second, then unsubscribes the other way round", async () => {
    render(() => <NotificationsSection />);
    fireEvent.click(await pushButton("Enable push"));
    await pushButton("Disable push");
    expect(calls).toEqual(["browser subscribe 65", "server subscribe"]);
    expect(mocks.api.pushSubscribe).toHaveBeenCalledWith("https://push.example/1", {
      p256dh: "P",
      auth: "A",
    });
    expect(screen.getByText("Push on — reaches this browser even when closed")).toBeTruthy();
    expect(screen.getByText(/Server uses ephemeral push keys/)).toBeTruthy();

    calls.length = 0;
    fireEvent.click(await pushButton("Disable push"));
    await pushButton("Enable push");
    expect(calls).toEqual(["server unsubscribe", "browser unsubscribe"]);
  });

  it("keeps push on when the server refuses the unsubscription", async () => {
    current = subscription("https://push.example/old");
    mocks.api.pushUnsubscribe.mockRejectedValue(new ApiClientError(500, "Server said no"));
    render(() => <NotificationsSection />);
    fireEvent.click(await pushButton("Disable push"));
    await screen.findByText("Server said no");
    expect(current).not.toBeNull();
    expect(screen.getByRole("button", { name: "Disable push" })).toBeTruthy();
  });

  it("fails at once when the page has no worker registration", async () => {
    Object.defineProperty(navigator, "serviceWorker", {
      configurable: true,
      value: { ready: new Promise(() => {}), getRegistration: async () => undefined },
    });
    render(() => <NotificationsSection />);
    fireEvent.click(await pushButton("Enable push"));
    await screen.findByText("The service worker is not registered");
    expect(screen.getByRole("button", { name: "Enable push" })).toBeTruthy();
  });

  it("explains a refused permission and a server without keys", async () => {
    permissionAnswer = "denied";
    render(() => <NotificationsSection />);
    fireEvent.click(await pushButton("Enable push"));
    await screen.findByText("Notification permission was not granted");
    expect(
      screen.getByText("Blocked by the browser — allow notifications in site settings"),
    ).toBeTruthy();
    cleanup();

    permissionAnswer = "granted";
    mocks.api.pushVapid.mockResolvedValue({ enabled: false });
    render(() => <NotificationsSection />);
    fireEvent.click(await pushButton("Enable push"));
    await screen.findByText("This server has no push keys configured");
    expect(screen.getByText("Background push — alerts when the app is closed")).toBeTruthy();
    expect(pushManager.subscribe).not.toHaveBeenCalled();
  });
});
