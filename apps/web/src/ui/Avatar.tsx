import { Avatar as ArkAvatar } from "@ark-ui/solid";
import { Show } from "solid-js";
import { initials } from "../core/display";
import "./ui.css";

/**
 * A round picture with the initials of the name as fallback while the picture loads, when it
 * fails, or when there is none. `src` must already be a loadable address (asset helper applied).
 * The initials are hidden from screen readers: an avatar stands beside a name or in a named button.
 */
export function Avatar(props: {
  name: string;
  src?: string | null;
  size?: number;
  class?: string;
}) {
  const size = () => props.size ?? 28;
  return (
    <ArkAvatar.Root
      class={`avatar ${props.class ?? ""}`}
      style={{ width: `${size()}px`, height: `${size()}px`, "font-size": `${size() * 0.4}px` }}
    >
      <ArkAvatar.Fallback aria-hidden="true">{initials(props.name)}</ArkAvatar.Fallback>
      <Show when={props.src}>{(src) => <ArkAvatar.Image src={src()} alt="" />}</Show>
    </ArkAvatar.Root>
  );
}
