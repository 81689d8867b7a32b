// The list of reference suggestions floating above the text box.
import { For } from "solid-js";
import type { PopoverItem } from "./logic";

export function ReferencePopover(props: {
  items: readonly PopoverItem[];
  selected: number;
  onChoose(item: PopoverItem): void;
  onHover(index: number): void;
}) {
  return (
    <div class="composer-popover" role="listbox" aria-label="Mention suggestions">
      <For each={props.items}>
        {(item, index) => (
          <div
            class="composer-popover-item"
            role="option"
            tabIndex={-1}
            aria-selected={index() === props.selected}
            onMouseMove={() => props.onHover(index())}
            // Pressing the button inserts at once and keeps the focus in the text box.
            onMouseDown={(e) => {
              e.preventDefault();
              props.onChoose(item);
            }}
          >
            <span class="composer-popover-icon" aria-hidden="true">
              {item.icon}
            </span>
            <span class="composer-popover-label">{item.label}</span>
            <span class="composer-popover-detail">{item.detail}</span>
          </div>
        )}
      </For>
    </div>
  );
}
