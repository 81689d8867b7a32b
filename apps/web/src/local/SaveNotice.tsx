// The shell's quiet, lasting line while changes on this device cannot be written: shown from the
// first failed save (or a load that must not be saved over) until a save succeeds again.
import { createSignal, onCleanup, Show } from "solid-js";
import type { LocalStore } from "./persistence";
import "./save-notice.css";

export const SAVE_NOTICE = "Changes on this device are not being saved";

export function SaveNotice(props: { store: LocalStore }) {
  const [failing, setFailing] = createSignal(props.store.savesFailing);
  onCleanup(props.store.onSaveHealth(setFailing));
  return (
    <Show when={failing()}>
      <p class="save-notice" role="status">
        {SAVE_NOTICE}
      </p>
    </Show>
  );
}
