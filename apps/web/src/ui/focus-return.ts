// Panels and overlays that take focus when they open give it back when they close, so that a
// keyboard user goes on from where they were.
import { onCleanup } from "solid-js";

/**
 * Remembers the focused element when the calling component is created and focuses it again when
 * the component goes, unless focus has meanwhile moved somewhere that is still on the page.
 */
export function useFocusReturn(): void {
  const previous = document.activeElement;
  onCleanup(() => {
    if (!(previous instanceof HTMLElement) || previous === document.body) return;
    // The component's nodes leave the page after its cleanup; look once they are gone.
    queueMicrotask(() => {
      const now = document.activeElement;
      const lost = !now || now === document.body || !now.isConnected;
      if (lost && previous.isConnected) previous.focus();
    });
  });
}
