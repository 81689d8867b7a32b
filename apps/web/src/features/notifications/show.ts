// Showing a notification: the window host's own function when the page runs in the desktop
// window and the host offers one, otherwise the browser's notification interface.
import { desktopNotify, isDesktop } from "../../core/session";
import { openInApp } from "./navigate";

const ICON = "/icon.png";

/**
 * Shows a notification; failures are dropped. `target` is the in-app address a click on a web
 * notification opens (after bringing the window forward).
 */
export async function showNotification(title: string, body: string, target?: string) {
  if (isDesktop() && (await desktopNotify(title, body))) return;
  if (typeof Notification === "undefined" || Notification.permission !== "granted") return;
  try {
    const notification = new Notification(title, { body, icon: ICON });
    notification.onclick = () => {
      window.focus();
      if (target) openInApp(target);
      notification.close();
    };
  } catch {
    // Some browsers allow notifications only from the service worker; nothing is shown then.
  }
}

/** Whether notifications may be shown; asks the browser when it has not been answered yet. */
export async function askPermission(): Promise<boolean> {
  if (typeof Notification !== "undefined") {
    try {
      if (Notification.permission === "granted") return true;
      if ((await Notification.requestPermission()) === "granted") return true;
    } catch {
      // Treated as not granted.
    }
  }
  // Inside the desktop window notifications count as allowed.
  return isDesktop();
}
