// The label picker: a multi-choice list of the project's labels, the chosen ones as chips, and
// a row that makes a new label on the spot and chooses it.
import { createMemo, createSignal, createUniqueId, For, Show } from "solid-js";
import { api } from "../core/api/facade";
import type { Label } from "../core/records";
import { MultiPicker } from "./ChoicePicker";
import { ColorPicker } from "./ColorPicker";
import { DEFAULT_COLOR } from "./color";
import { errorText, FormError } from "./errors";
import { StatusDot } from "./pickers";

export const LABEL_NAME_MAX = 40;

/** A label as a small chip with its colour. */
export function LabelChip(props: { label: Pick<Label, "name" | "color"> }) {
  return (
    <span class="label-chip" style={{ "--label-color": props.label.color }}>
      <span class="label-chip-dot" aria-hidden="true" />
      {props.label.name}
    </span>
  );
}

export function LabelPicker(props: {
  projectId: string;
  /** The project's labels, in its order. */
  labels: readonly Label[];
  /** The chosen labels' ids. */
  value: readonly string[];
  onChange: (ids: string[]) => void;
  /** A label made in the picker, for the owner's list. */
  onCreated: (label: Label) => void;
  disabled?: boolean;
  /** False where the owner already shows the chosen labels. */
  chips?: boolean;
}) {
  const [name, setName] = createSignal("");
  const [color, setColor] = createSignal(DEFAULT_COLOR);
  const [adding, setAdding] = createSignal(false);
  const [error, setError] = createSignal<string>();
  const fieldId = createUniqueId();

  const choices = createMemo(() =>
    props.labels.map((l) => ({ value: l.id, label: l.name, color: l.color })),
  );
  // Chips follow the project's order, whatever order the ids were chosen in.
  const chosen = createMemo(() => props.labels.filter((l) => props.value.includes(l.id)));

  async function add() {
    const trimmed = name().trim();
    if (!trimmed || adding()) return;
    setAdding(true);
    setError(undefined);
    try {
      const label = await api.createLabel(props.projectId, { name: trimmed, color: color() });
      props.onCreated(label);
      props.onChange([...props.value, label.id]);
      setName("");
    } catch (err) {
      setError(errorText(err, "Could not create label"));
    } finally {
      setAdding(false);
    }
  }

  return (
    <div class="label-picker">
      <MultiPicker
        label="Labels"
        choices={choices()}
        value={props.value}
        onChange={props.onChange}
        disabled={props.disabled}
        empty="No labels yet"
        mark={(choice) => <StatusDot color={choice.color} />}
        current={<span>{chosen().length > 0 ? `${chosen().length} chosen` : "Choose labels"}</span>}
      />
      <Show when={props.chips !== false && chosen().length > 0}>
        <div class="label-chips">
          <For each={chosen()}>{(label) => <LabelChip label={label} />}</For>
        </div>
      </Show>
      <div class="label-new">
        <label class="visually-hidden" for={fieldId}>
          New label
        </label>
        <input
          id={fieldId}
          class="input"
          placeholder="New label"
          maxLength={LABEL_NAME_MAX}
          value={name()}
          disabled={props.disabled}
          onInput={(event) => setName(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void add();
            }
          }}
        />
        <ColorPicker
          label="New label color"
          value={color()}
          onChange={setColor}
          disabled={props.disabled}
        />
        <button
          type="button"
          class="btn"
          disabled={props.disabled || adding() || name().trim() === ""}
          onClick={() => void add()}
        >
          Add
        </button>
      </div>
      <FormError text={error() ?? ""} />
    </div>
  );
}
