import { createSignal, createUniqueId, For, onCleanup, Show } from "solid-js";
import { customColor, PALETTE } from "./color";
import { useDismiss } from "./dismiss";
import "./color-picker.css";

export interface ColorPickerProps {
  /** The current colour, "#rrggbb". */
  value: string;
  /** Called with the picked colour; the popover closes. */
  onChange: (color: string) => void;
  /** The accessible name of the swatch button, e.g. "Project color". */
  label: string;
  disabled?: boolean;
}

/**
 * A swatch button that opens a popover with the palette and a field for a custom colour. A
 * click outside or Escape closes the popover; Escape goes no further, so a panel around the
 * picker stays open.
 */
export function ColorPicker(props: ColorPickerProps) {
  const [open, setOpen] = createSignal(false);
  const [text, setText] = createSignal("");
  const [invalid, setInvalid] = createSignal(false);
  const fieldId = createUniqueId();
  let root: HTMLDivElement | undefined;

  const onPointerDown = (event: PointerEvent) => {
    if (root && !root.contains(event.target as Node)) close();
  };

  useDismiss(() => close(), open);

  function show() {
    setText(props.value);
    setInvalid(false);
    setOpen(true);
    document.addEventListener("pointerdown", onPointerDown, true);
  }

  function close() {
    setOpen(false);
    document.removeEventListener("pointerdown", onPointerDown, true);
  }
  onCleanup(close);

  function pick(color: string) {
    props.onChange(color);
    close();
  }

  function acceptTyped() {
    const color = customColor(text());
    if (color) pick(color);
    else setInvalid(true);
  }

  return (
    <div class="color-picker" ref={root}>
      <button
        type="button"
        class="color-swatch-btn"
        aria-label={props.label}
        title={props.label}
        aria-haspopup="dialog"
        aria-expanded={open()}
        disabled={props.disabled}
        onClick={() => (open() ? close() : show())}
      >
        <span class="color-swatch" style={{ background: props.value }} />
      </button>
      <Show when={open()}>
        <div class="color-popover" role="dialog" aria-label={props.label}>
          <div class="color-grid">
            <For each={PALETTE}>
              {(color) => (
                <button
                  type="button"
                  class="color-cell"
                  classList={{ chosen: color === props.value.toLowerCase() }}
                  style={{ background: color }}
                  aria-label={color}
                  title={color}
                  onClick={() => pick(color)}
                />
              )}
            </For>
          </div>
          <div class="color-custom">
            <label class="visually-hidden" for={fieldId}>
              Custom color
            </label>
            <input
              id={fieldId}
              class="input mono"
              value={text()}
              placeholder="#rrggbb"
              maxLength={7}
              aria-invalid={invalid()}
              onInput={(event) => {
                setText(event.currentTarget.value);
                setInvalid(false);
              }}
              onKeyDown={(event) => {
                if (event.key === "Enter") {
                  event.preventDefault();
                  acceptTyped();
                }
              }}
            />
            <button type="button" class="btn" onClick={acceptTyped}>
              Use
            </button>
          </div>
        </div>
      </Show>
    </div>
  );
}
