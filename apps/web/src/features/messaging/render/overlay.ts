// Behaviour shared by the overlays that cover the page (the image lightbox, the file preview).
import { onCleanup, onMount } from "solid-js";

/** Calls `close` when Escape is pressed anywhere while the calling component is mounted. */
export function closeOnEscape(close: () => void): void {
  const onKey = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      close();
    }
  };
  onMount(() => window.addEventListener("keydown", onKey));
  onCleanup(() => window.removeEventListener("keydown", onKey));
}
