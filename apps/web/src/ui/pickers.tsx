// The status, priority and assignee pickers shared by the issue screens and the board.
import { createMemo, Show } from "solid-js";
import { resolveStatus, type StatusDefinition, type WorkspaceMember } from "../core/records";
import { assetUrl } from "../core/session";
import { Avatar } from "./Avatar";
import { SinglePicker } from "./ChoicePicker";
import { PriorityIcon } from "./PriorityIcon";
import { PRIORITIES, priorityInfo } from "./priority";

/** A status's coloured dot. */
export function StatusDot(props: { color: string; label?: string }) {
  return <span class="dot" style={{ background: props.color }} title={props.label} />;
}

/**
 * The statuses of the set, in its order. An id the set does not hold shows in words and grey
 * on the button; choosing from the list reports the new id.
 */
export function StatusPicker(props: {
  statuses: readonly StatusDefinition[];
  value: string;
  onChange: (status: string) => void;
  disabled?: boolean;
  label?: string;
}) {
  const current = () => resolveStatus(props.value, props.statuses);
  const choices = createMemo(() =>
    props.statuses.map((s) => ({ value: s.id, label: s.label, color: s.color })),
  );
  return (
    <SinglePicker
      label={props.label ?? "Status"}
      choices={choices()}
      value={props.value}
      onChange={props.onChange}
      disabled={props.disabled}
      mark={(choice) => <StatusDot color={choice.color} />}
      current={
        <>
          <StatusDot color={current().color} />
          <span>{current().label}</span>
        </>
      }
    />
  );
}

export function PriorityPicker(props: {
  value: string;
  onChange: (priority: string) => void;
  disabled?: boolean;
  label?: string;
}) {
  const current = () => priorityInfo(props.value);
  return (
    <SinglePicker
      label={props.label ?? "Priority"}
      choices={PRIORITIES}
      value={current().value}
      onChange={props.onChange}
      disabled={props.disabled}
      mark={(choice) => <PriorityIcon priority={choice.value} />}
      current={
        <>
          <PriorityIcon priority={current().value} />
          <span>{current().label}</span>
        </>
      }
    />
  );
}

// The list's value for "Unassigned": no user id is empty.
const NOBODY = "";

/** "Unassigned" first, then every member by name; reports a user id, or null for nobody. */
export function AssigneePicker(props: {
  members: readonly WorkspaceMember[];
  value: string | null | undefined;
  /** The assignee's name, for one who is not among the members (yet). */
  name?: string;
  onChange: (userId: string | null) => void;
  disabled?: boolean;
  label?: string;
}) {
  const choices = createMemo(() => [
    { value: NOBODY, label: "Unassigned", avatar: undefined as string | null | undefined },
    ...props.members.map((m) => ({
      value: m.user.id,
      label: m.user.name,
      avatar: m.user.avatar_url,
    })),
  ]);
  const current = () => choices().find((c) => c.value === (props.value ?? NOBODY));
  return (
    <SinglePicker
      label={props.label ?? "Assignee"}
      choices={choices()}
      value={props.value ?? NOBODY}
      onChange={(id) => props.onChange(id === NOBODY ? null : id)}
      disabled={props.disabled}
      mark={(choice) => (
        <Show when={choice.value !== NOBODY}>
          <Avatar name={choice.label} src={assetUrl(choice.avatar)} size={18} />
        </Show>
      )}
      current={
        <span>{current()?.label ?? (props.value ? props.name : undefined) ?? "Unassigned"}</span>
      }
    />
  );
}
