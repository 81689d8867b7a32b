// The tag row: the selected tags, and with the picker open the suggestions and a custom tag field.
import X from "lucide-solid/icons/x";
import { createSignal, For, Show } from "solid-js";
import { useDismiss } from "../../../ui/dismiss";
import { normalizeTag, SUGGESTED_TAGS } from "./logic";

export function TagRow(props: {
  tags: readonly string[];
  pickerOpen: boolean;
  onToggle(tag: string): void;
  onClosePicker(): void;
}) {
  const [custom, setCustom] = createSignal("");
  const suggestions = () => SUGGESTED_TAGS.filter((t) => !props.tags.includes(t));

  function onKeyDown(event: KeyboardEvent) {
    if (event.key === "Enter") {
      event.preventDefault();
      const tag = normalizeTag(custom());
      if (tag !== "") props.onToggle(tag);
      setCustom("");
    }
  }
  useDismiss(
    () => props.onClosePicker(),
    () => props.pickerOpen,
  );

  return (
    <div class="composer-tags">
      <For each={props.tags}>
        {(tag) => (
          <button
            type="button"
            class="composer-tag composer-tag-on"
            title="Remove tag"
            onClick={() => props.onToggle(tag)}
          >
            #{tag}
            <X size={12} aria-hidden="true" />
          </button>
        )}
      </For>
      <Show when={props.pickerOpen}>
        <For each={suggestions()}>
          {(tag) => (
            <button type="button" class="composer-tag" onClick={() => props.onToggle(tag)}>
              +{tag}
            </button>
          )}
        </For>
        <input
          class="composer-tag-input"
          type="text"
          placeholder="custom tag"
          aria-label="Custom tag"
          value={custom()}
          onInput={(e) => setCustom(e.currentTarget.value)}
          onKeyDown={onKeyDown}
        />
      </Show>
    </div>
  );
}
