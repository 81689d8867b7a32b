import { onCleanup } from "solid-js";
import { useSession } from "../../core/auth/session-context";
import { subscribe } from "../../core/events";
import { handleEvent } from "./listener";
import { installPushNavigate } from "./navigate";
import { showNotification } from "./show";

/** Announces events for the signed-in user while the page lives; renders nothing. */
export function NotificationListener() {
  const session = useSession();
  installPushNavigate();
  onCleanup(
    subscribe((event) => {
      handleEvent(event, session.user(), (title, body, target) => {
        void showNotification(title, body, target);
      });
    }),
  );
  return null;
}
