// One Escape closes exactly one thing: the innermost open overlay, popover, edit box or panel.
// Everything that Escape may close registers here while it is open; the newest registration is
// the innermost. A single listener on the window, ahead of every other listener, takes the key
// whenever something is registered, so nothing beneath the innermost thing ever sees it.
import { createEffect, onCleanup } from "solid-js";

type Close = () => void;
/** The element whose own content handles Escape (see `pushDismiss`). */
type Within = () => Element | null | undefined;

const stack: { close: Close; within?: Within }[] = [];
let listening = false;

function onKeyDown(event: KeyboardEvent): void {
  if (event.key !== "Escape" || event.isComposing) return;
  const top = stack[stack.length - 1];
  if (!top) return;
  if (event.target instanceof Node && top.within?.()?.contains(event.target)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  top.close();
}

/**
 * Registers `close` as the innermost thing Escape closes, until the returned function removes it.
 * A `close` that declines (a dialog busy with an action) still takes the Escape. With `within`,
 * an Escape pressed inside that element is left to the element's own handlers (an embedded editor
 * that uses the key itself); the things beneath still never see it.
 */
export function pushDismiss(close: Close, within?: Within): () => void {
  const entry = { close, within };
  stack.push(entry);
  if (!listening) {
    // The capture phase on the window runs before any element's or document's listener.
    window.addEventListener("keydown", onKeyDown, true);
    listening = true;
  }
  return () => {
    const index = stack.lastIndexOf(entry);
    if (index >= 0) stack.splice(index, 1);
  };
}

/**
 * Registers `close` for the calling component's lifetime, or, with `when`, for as long as `when`
 * holds; each time it comes to hold again the thing counts as opened anew, so it is innermost.
 */
export function useDismiss(close: Close, when?: () => boolean): void {
  let remove: (() => void) | undefined;
  const release = () => {
    remove?.();
    remove = undefined;
  };
  createEffect(() => {
    const open = when ? when() : true;
    if (open && !remove) remove = pushDismiss(() => close());
    else if (!open) release();
  });
  onCleanup(release);
}

/** Whether anything Escape would close is open now (a dialog, a popover, an edit box, a panel). */
export function dialogOpen(): boolean {
  return stack.length > 0;
}
