// How a failure reaches the user: its own message, or the action's fixed fallback text.
import { Show } from "solid-js";

/** The failure's own message, else the fallback (a blank message counts as none). */
export function errorText(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : "";
  return message.trim() !== "" ? message : fallback;
}

/** The error line under a form; empty text shows nothing. */
export function FormError(props: { text: string }) {
  return (
    <Show when={props.text}>
      <p class="form-error" role="alert">
        {props.text}
      </p>
    </Show>
  );
}
