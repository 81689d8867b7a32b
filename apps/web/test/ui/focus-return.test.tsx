import { cleanup, render, screen } from "@solidjs/testing-library";
import { createSignal, onMount, Show } from "solid-js";
import { afterEach, describe, expect, it } from "vitest";
import { useFocusReturn } from "../../src/ui/focus-return";

afterEach(() => cleanup());

function Panel() {
  let field: HTMLInputElement | undefined;
  useFocusReturn();
  onMount(() => field?.focus());
  return <input ref={field} aria-label="Inside" />;
}

function mount() {
  const [open, setOpen] = createSignal(false);
  render(() => (
    <>
      <button type="button">Opener</button>
      <button type="button">Elsewhere</button>
      <Show when={open()}>
        <Panel />
      </Show>
    </>
  ));
  return { setOpen, opener: screen.getByRole("button", { name: "Opener" }) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("useFocusReturn", () => {
  it("gives focus back to the opener when the panel goes", async () => {
    const { setOpen, opener } = mount();
    opener.focus();
    setOpen(true);
    expect(document.activeElement).toBe(screen.getByLabelText("Inside"));
    setOpen(false);
    await settle();
    expect(document.activeElement).toBe(opener);
  });

  it("leaves focus where the user moved it meanwhile", async () => {
    const { setOpen, opener } = mount();
    opener.focus();
    setOpen(true);
    const elsewhere = screen.getByRole("button", { name: "Elsewhere" });
    elsewhere.focus();
    setOpen(false);
    await settle();
    expect(document.activeElement).toBe(elsewhere);
  });
});
