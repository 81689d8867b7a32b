import { createSignal, Show } from "solid-js";
import { useDismiss } from "../../../ui/dismiss";
import "./issue.css";

export const TITLE_MAX = 200;

/** The trimmed title to save, or undefined when it is blank or unchanged. */
export function titleToSave(typed: string, old: string): string | undefined {
  const title = typed.trim();
  return title !== "" && title !== old ? title : undefined;
}

/**
 * The issue's title; a click turns it into a field with the text selected. Enter or leaving the
 * field ends editing and saves a changed, non-blank title; Escape cancels.
 */
export function IssueTitle(props: {
  title: string;
  disabled?: boolean;
  onSave: (title: string) => void;
}) {
  const [editing, setEditing] = createSignal(false);
  let cancelled = false;
  useDismiss(() => {
    cancelled = true;
    setEditing(false);
  }, editing);

  function finish(field: HTMLInputElement) {
    if (!editing()) return;
    setEditing(false);
    if (cancelled) return;
    const title = titleToSave(field.value, props.title);
    if (title !== undefined) props.onSave(title);
  }

  return (
    <Show
      when={editing()}
      fallback={
        <h1 class="issue-title">
          <button
            type="button"
            class="issue-title-btn"
            title="Edit title"
            disabled={props.disabled}
            onClick={() => {
              cancelled = false;
              setEditing(true);
            }}
          >
            {props.title}
          </button>
        </h1>
      }
    >
      <input
        ref={(field) =>
          queueMicrotask(() => {
            field.focus();
            field.select();
          })
        }
        class="input issue-title-input"
        aria-label="Issue title"
        maxLength={TITLE_MAX}
        value={props.title}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            finish(event.currentTarget);
          }
        }}
        onBlur={(event) => finish(event.currentTarget)}
      />
    </Show>
  );
}
