// The shared frame of the issue pickers: a labelled button showing the current choice and a
// list to choose from (Ark's select, so keys, focus and screen readers behave as in any list
// box). Single choice reports a different value only; multiple choice reports the whole set.
import { createListCollection, Select } from "@ark-ui/solid/select";
import Check from "lucide-solid/icons/check";
import ChevronDown from "lucide-solid/icons/chevron-down";
import { createMemo, createSignal, For, type JSX, Show } from "solid-js";
import { useDismiss } from "./dismiss";
import "./pickers.css";

export interface Choice {
  value: string;
  label: string;
}

interface PickerFrame<T extends Choice> {
  /** The accessible name of the button, e.g. "Status". */
  label: string;
  choices: readonly T[];
  /** What the button shows. */
  current: JSX.Element;
  /** The leading mark of one entry (a dot, an icon, an avatar). */
  mark?: (choice: T) => JSX.Element;
  /** Shown in the list when there are no choices. */
  empty?: string;
  disabled?: boolean;
  class?: string;
}

export interface SinglePickerProps<T extends Choice> extends PickerFrame<T> {
  value: string;
  onChange: (value: string) => void;
}

export interface MultiPickerProps<T extends Choice> extends PickerFrame<T> {
  value: readonly string[];
  onChange: (values: string[]) => void;
}

export function SinglePicker<T extends Choice>(props: SinglePickerProps<T>) {
  return (
    <PickerRoot
      {...props}
      multiple={false}
      values={[props.value]}
      onValues={(values) => {
        const next = values[0];
        if (next !== undefined && next !== props.value) props.onChange(next);
      }}
    />
  );
}

export function MultiPicker<T extends Choice>(props: MultiPickerProps<T>) {
  return (
    <PickerRoot
      {...props}
      multiple
      values={[...props.value]}
      onValues={(values) => props.onChange(values)}
    />
  );
}

function PickerRoot<T extends Choice>(
  props: PickerFrame<T> & {
    multiple: boolean;
    values: string[];
    onValues: (values: string[]) => void;
  },
) {
  // Open is kept here so that Escape reaches the list through the dismiss stack, innermost first.
  const [open, setOpen] = createSignal(false);
  useDismiss(() => setOpen(false), open);
  const collection = createMemo(() =>
    createListCollection<T>({
      items: [...props.choices],
      itemToValue: (choice) => choice.value,
      itemToString: (choice) => choice.label,
    }),
  );
  return (
    <Select.Root
      class={`picker ${props.class ?? ""}`}
      collection={collection()}
      open={open()}
      onOpenChange={(details) => setOpen(details.open)}
      value={props.values}
      multiple={props.multiple}
      closeOnSelect={!props.multiple}
      disabled={props.disabled}
      positioning={{ sameWidth: false, placement: "bottom-start" }}
      lazyMount
      unmountOnExit
      onValueChange={(details) => props.onValues(details.value)}
    >
      <Select.Label class="visually-hidden">{props.label}</Select.Label>
      <Select.Control>
        <Select.Trigger class="picker-button" title={props.label}>
          <span class="picker-current">{props.current}</span>
          <ChevronDown size={14} aria-hidden="true" />
        </Select.Trigger>
      </Select.Control>
      <Select.Positioner>
        <Select.Content class="picker-list">
          <Show when={props.choices.length === 0}>
            <p class="picker-empty">{props.empty}</p>
          </Show>
          <For each={props.choices}>
            {(choice) => (
              <Select.Item item={choice} class="picker-item">
                <Show when={props.mark}>
                  {(mark) => (
                    <span class="picker-mark" aria-hidden="true">
                      {mark()(choice)}
                    </span>
                  )}
                </Show>
                <Select.ItemText class="picker-item-text">{choice.label}</Select.ItemText>
                <Select.ItemIndicator class="picker-check">
                  <Check size={14} aria-hidden="true" />
                </Select.ItemIndicator>
              </Select.Item>
            )}
          </For>
        </Select.Content>
      </Select.Positioner>
    </Select.Root>
  );
}
