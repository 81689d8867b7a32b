import { Show } from "solid-js";
import { FormError } from "../../../../ui/errors";
import type { Feedback } from "./feedback";

/** The foot of a settings form: its error, "Saved" for a moment, and the Save button. */
export function SaveActions(props: { feedback: Feedback; saving: boolean }) {
  return (
    <div class="settings-actions">
      <FormError text={props.feedback.error()} />
      <Show when={props.feedback.saved()}>
        <span class="settings-saved">Saved</span>
      </Show>
      <button type="submit" class="btn btn-primary" disabled={props.saving}>
        {props.saving ? "Saving…" : "Save"}
      </button>
    </div>
  );
}
