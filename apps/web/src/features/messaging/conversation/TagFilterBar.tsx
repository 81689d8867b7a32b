// The bar above the list that filters it by one tag.
import TagIcon from "lucide-solid/icons/tag";
import { For, Show } from "solid-js";

export function TagFilterBar(props: {
  tags: readonly string[];
  active: string;
  onChange(tag: string): void;
}) {
  return (
    <div class="tag-filter">
      <TagIcon size={14} aria-hidden="true" />
      <For each={props.tags}>
        {(tag) => (
          <button
            type="button"
            class="tag-chip"
            classList={{ active: tag === props.active }}
            aria-pressed={tag === props.active}
            onClick={() => props.onChange(tag === props.active ? "" : tag)}
          >
            #{tag}
          </button>
        )}
      </For>
      <Show when={props.active !== ""}>
        <button type="button" class="link-btn tag-filter-clear" onClick={() => props.onChange("")}>
          Clear filter
        </button>
      </Show>
    </div>
  );
}
