import { createSignal, Show } from "solid-js";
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
    <div
      class={`avatar ${props.class ?? ""}`}
      style={{ width: `${size()}px`, height: `${size()}px`, "font-size": `${size() * 0.4}px` }}
    >
      <Show
        when={props.src}
        keyed
        fallback={<span aria-hidden="true">{initials(props.name)}</span>}
      >
        {(src) => <AvatarImage src={src} name={props.name} />}
      </Show>
    </div>
  );
}

/** One picture address: a new address is a new image, shown once it has loaded (the load event
 * comes for a cached picture too). */
function AvatarImage(props: { src: string; name: string }) {
  const [loaded, setLoaded] = createSignal(false);
  return (
    <>
      <span aria-hidden="true" hidden={loaded()}>
        {initials(props.name)}
      </span>
      <img
        src={props.src}
        alt=""
        hidden={!loaded()}
        data-state={loaded() ? "visible" : "hidden"}
        onLoad={() => setLoaded(true)}
        onError={() => setLoaded(false)}
      />
    </>
  );
}
