// The content of the settings page's Notifications section: in-app notifications with their
// categories, then background push. The settings page shows it only outside local mode.
import { createSignal, For, onMount, Show } from "solid-js";
import { errorText, FormError } from "../../ui/errors";
import {
  CATEGORIES,
  categoryOn,
  notificationsEnabled,
  setCategory,
  setNotificationsEnabled,
} from "./prefs";
import {
  currentPermission,
  type Permission,
  PushRefused,
  pushSupported,
  readPushState,
  subscribePush,
  unsubscribePush,
} from "./push";
import { askPermission, showNotification } from "./show";
import "./notifications.css";

export function NotificationsSection() {
  return (
    <div class="notifications-section">
      <InAppHalf />
      <Show when={pushSupported()}>
        <PushHalf />
      </Show>
    </div>
  );
}

function InAppHalf() {
  const [enabled, setEnabled] = createSignal(notificationsEnabled());
  const [busy, setBusy] = createSignal(false);
  const [error, setError] = createSignal("");

  const toggle = async () => {
    setBusy(true);
    setError("");
    try {
      if (enabled()) {
        setNotificationsEnabled(false);
        setEnabled(false);
        return;
      }
      if (!(await askPermission())) {
        setError("Notification permission was not granted");
        return;
      }
      setNotificationsEnabled(true);
      setEnabled(true);
      void showNotification("Tovra", "Notifications are on");
    } finally {
      setBusy(false);
    }
  };

  return (
    <div class="notifications-half">
      <div class="notifications-row">
        <button type="button" class="btn" disabled={busy()} onClick={() => void toggle()}>
          {enabled() ? "Disable notifications" : "Enable notifications"}
        </button>
        <span class="notifications-status">
          {enabled()
            ? "On — @mentions and replies alert while the app is running"
            : "@mentions and replies, while the app is running"}
        </span>
      </div>
      <Show when={enabled()}>
        <fieldset class="notifications-categories">
          <legend>Notify me about</legend>
          <For each={CATEGORIES}>
            {(category) => (
              <label class="notifications-category">
                <input
                  type="checkbox"
                  checked={categoryOn(category.key)}
                  onChange={(e) => setCategory(category.key, e.currentTarget.checked)}
                />
                {category.label}
              </label>
            )}
          </For>
        </fieldset>
      </Show>
      <FormError text={error()} />
    </div>
  );
}

function PushHalf() {
  const [permission, setPermission] = createSignal<Permission>(currentPermission());
  const [subscribed, setSubscribed] = createSignal(false);
  const [ephemeral, setEphemeral] = createSignal(false);
  const [busy, setBusy] = createSignal(false);
  const [error, setError] = createSignal("");

  onMount(async () => {
    const state = await readPushState();
    setEphemeral(state.ephemeral);
    setSubscribed(state.subscribed);
  });

  const toggle = async () => {
    setBusy(true);
    setError("");
    try {
      if (subscribed()) {
        await unsubscribePush();
        setSubscribed(false);
      } else {
        await subscribePush({ onPermission: setPermission, onEphemeral: setEphemeral });
        setSubscribed(true);
      }
    } catch (failure) {
      setError(
        failure instanceof PushRefused
          ? failure.message
          : errorText(failure, "Subscription failed"),
      );
    } finally {
      setBusy(false);
    }
  };

  const status = () => {
    if (subscribed()) return "Push on — reaches this browser even when closed";
    if (permission() === "denied")
      return "Blocked by the browser — allow notifications in site settings";
    return "Background push — alerts when the app is closed";
  };

  return (
    <div class="notifications-half">
      <div class="notifications-row">
        <button
          type="button"
          class="btn"
          disabled={busy() || permission() === "unsupported"}
          onClick={() => void toggle()}
        >
          {subscribed() ? "Disable push" : "Enable push"}
        </button>
        <span class="notifications-status">{status()}</span>
      </div>
      <Show when={subscribed() && ephemeral()}>
        <p class="notifications-warning">
          Server uses ephemeral push keys — notifications stop after a server restart until you
          toggle this off and on.
        </p>
      </Show>
      <FormError text={error()} />
    </div>
  );
}
