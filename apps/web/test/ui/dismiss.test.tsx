import { cleanup, fireEvent, render } from "@solidjs/testing-library";
import { createSignal, Show } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { dialogOpen, pushDismiss, useDismiss } from "../../src/ui/dismiss";

afterEach(() => cleanup());

const pressEscape = (init: KeyboardEventInit = {}) =>
  fireEvent.keyDown(document.body, { key: "Escape", ...init });

function Closable(props: { name: string; log: string[]; when?: () => boolean }) {
  useDismiss(() => props.log.push(props.name), props.when);
  return null;
}

describe("the dismiss stack", () => {
  it("closes only the innermost thing per Escape, and nothing reaches listeners behind it", () => {
    const log: string[] = [];
    const behind = vi.fn();
    document.addEventListener("keydown", behind, true);
    const [inner, setInner] = createSignal(true);
    render(() => (
      <>
        <Closable name="panel" log={log} />
        <Show when={inner()}>
          <Closable name="popover" log={log} />
        </Show>
      </>
    ));
    pressEscape();
    expect(log).toEqual(["popover"]);
    setInner(false);
    pressEscape();
    expect(log).toEqual(["popover", "panel"]);
    expect(behind).not.toHaveBeenCalled();
    cleanup();
    pressEscape();
    expect(behind).toHaveBeenCalledTimes(1);
    expect(dialogOpen()).toBe(false);
    document.removeEventListener("keydown", behind, true);
  });

  it("puts a thing on top each time its condition comes to hold again", () => {
    const log: string[] = [];
    const [full, setFull] = createSignal(false);
    render(() => (
      <>
        <Closable name="full panel" log={log} when={full} />
        <Closable name="edit" log={log} />
      </>
    ));
    pressEscape();
    expect(log).toEqual(["edit"]);
    setFull(true);
    pressEscape();
    expect(log).toEqual(["edit", "full panel"]);
    setFull(false);
    pressEscape();
    expect(log).toEqual(["edit", "full panel", "edit"]);
  });

  it.each([
    ["another key", { key: "Enter" }],
    ["an Escape that ends a composition", { isComposing: true }],
  ])("leaves %s alone", (_, init) => {
    const close = vi.fn();
    const remove = pushDismiss(close);
    pressEscape(init);
    expect(close).not.toHaveBeenCalled();
    remove();
  });

  it("takes the Escape even when the innermost thing declines to close", () => {
    const outer = vi.fn();
    const removeOuter = pushDismiss(outer);
    const removeBusy = pushDismiss(() => {});
    pressEscape();
    expect(outer).not.toHaveBeenCalled();
    removeBusy();
    pressEscape();
    expect(outer).toHaveBeenCalledTimes(1);
    removeOuter();
  });

  it("leaves an Escape inside a `within` element to that element, and still hides it from things beneath", () => {
    const outer = vi.fn();
    const inner = vi.fn();
    const own = vi.fn();
    const editor = document.createElement("div");
    const field = document.createElement("textarea");
    editor.append(field);
    document.body.append(editor);
    editor.addEventListener("keydown", (event) => {
      own();
      event.stopPropagation();
    });
    const removeOuter = pushDismiss(outer);
    const removeInner = pushDismiss(inner, () => editor);

    fireEvent.keyDown(field, { key: "Escape" });
    expect(own).toHaveBeenCalledTimes(1);
    expect(inner).not.toHaveBeenCalled();
    expect(outer).not.toHaveBeenCalled();

    // Outside the element the innermost thing takes it as usual.
    pressEscape();
    expect(inner).toHaveBeenCalledTimes(1);
    expect(own).toHaveBeenCalledTimes(1);

    removeInner();
    removeOuter();
    editor.remove();
  });
});
