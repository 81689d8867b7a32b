import { FormError } from "../../../../ui/errors";
import type { Feedback } from "./feedback";
import "../../../../ui/settings-form.css";

/** The foot of a settings form: its error, "Saved" for a moment, and the Save button. */
export function SaveActions(props: { feedback: Feedback; saving: boolean }) {
  return (
    <div class="settings-actions">
      <FormError text={props.feedback.error()} />
      {/* Always present, so that screen readers hear "Saved" when it appears. */}
      <span class="settings-saved" role="status">
        {props.feedback.saved() ? "Saved" : ""}
      </span>
      <button type="submit" class="btn btn-primary" disabled={props.saving}>
        {props.saving ? "Saving…" : "Save"}
      </button>
    </div>
  );
}
