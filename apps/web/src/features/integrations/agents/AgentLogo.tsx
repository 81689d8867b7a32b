import { Show } from "solid-js";
import { assetUrl } from "../../../core/session";
import { initialOf } from "../../../core/settings/picture";

/** The agent's logo, or the first letter of its name. */
export function AgentLogo(props: { name: string; src: string | null | undefined; size?: number }) {
  const size = () => ({ width: `${props.size ?? 28}px`, height: `${props.size ?? 28}px` });
  return (
    <Show
      when={props.src ? assetUrl(props.src) : undefined}
      fallback={
        <span class="agent-logo agent-letter" aria-hidden="true" style={size()}>
          {initialOf(props.name)}
        </span>
      }
    >
      {(src) => <img class="agent-logo" src={src()} alt="" style={size()} />}
    </Show>
  );
}
