// Names the few controls of the editor library that axe finds unnamed: its menu button, its
// colour pickers (dialogs without a name) and its zoom button (whose name leaves out the zoom it
// shows). The library renders them itself, so they are named after each render.

function nameControls(root: Element): void {
  for (const button of root.querySelectorAll(".main-menu-trigger:not([aria-label])")) {
    button.setAttribute("aria-label", "Menu");
  }
  for (const dialog of root.querySelectorAll(
    '.color-picker-container[role="dialog"]:not([aria-label])',
  )) {
    dialog.setAttribute("aria-label", "Colors");
  }
  for (const button of root.querySelectorAll(".reset-zoom-button")) {
    const name = `${button.textContent?.trim() ?? ""} — Reset zoom`;
    if (button.getAttribute("aria-label") !== name) button.setAttribute("aria-label", name);
  }
}

/** Keeps the controls named while the editor lives in `root`; returns the stop function. */
export function nameEditorControls(root: Element): () => void {
  let queued = false;
  const observer = new MutationObserver(() => {
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      nameControls(root);
    });
  });
  observer.observe(root, { childList: true, subtree: true, characterData: true });
  nameControls(root);
  return () => observer.disconnect();
}
