// Copying text: the clipboard interface first, and where it is missing or refuses (a page without
// the clipboard permission, a plain-HTTP page, an embedded web view), a hidden text area whose
// selection the document copies.

function copyBySelection(text: string): boolean {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.setAttribute("aria-hidden", "true");
  // Off screen rather than hidden: a hidden element cannot hold a selection.
  area.style.cssText = "position:fixed;top:0;left:-9999px;opacity:0;pointer-events:none";
  document.body.append(area);
  try {
    area.select();
    return document.execCommand?.("copy") === true;
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

/** Copies `text`; true when one of the two ways succeeded. */
export async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Fall through to the text area.
  }
  return copyBySelection(text);
}
