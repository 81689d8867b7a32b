import { useNavigate } from "@solidjs/router";
import { For, onCleanup, onMount, Show } from "solid-js";
import { useDismiss } from "../../ui/dismiss";
import { api } from "../api/facade";
import {
  closePalette,
  createPaletteSearch,
  type PaletteRow,
  paletteOpen,
  type SearchFn,
  togglePalette,
} from "./palette";
import "./palette.css";

/** Ctrl+K or Cmd+K toggles the palette while the shell (which mounts this) is shown. */
export function CommandPalette(props: { search?: SearchFn }) {
  const onKey = (event: KeyboardEvent) => {
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "k") {
      event.preventDefault();
      togglePalette();
    }
  };
  onMount(() => window.addEventListener("keydown", onKey));
  onCleanup(() => {
    window.removeEventListener("keydown", onKey);
    closePalette();
  });

  return (
    <Show when={paletteOpen()}>
      <PaletteDialog search={props.search ?? ((q) => api.search(q))} />
    </Show>
  );
}

function PaletteDialog(props: { search: SearchFn }) {
  const navigate = useNavigate();
  const palette = createPaletteSearch(props.search);
  let input: HTMLInputElement | undefined;
  let list: HTMLDivElement | undefined;

  onMount(() => input?.focus());
  useDismiss(closePalette);

  function go(row: PaletteRow) {
    closePalette();
    palette.reset();
    navigate(row.target);
  }

  function onKeyDown(event: KeyboardEvent) {
    switch (event.key) {
      case "ArrowDown":
        event.preventDefault();
        palette.move(1);
        scrollHighlightIntoView();
        break;
      case "ArrowUp":
        event.preventDefault();
        palette.move(-1);
        scrollHighlightIntoView();
        break;
      case "Enter": {
        event.preventDefault();
        const row = palette.highlighted();
        if (row) go(row);
        break;
      }
    }
  }

  function scrollHighlightIntoView() {
    list?.querySelector('[aria-selected="true"]')?.scrollIntoView?.({ block: "nearest" });
  }

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the dimmed backdrop closes on a click; Escape does the same from the keyboard
    // biome-ignore lint/a11y/useKeyWithClickEvents: see above
    <div
      class="palette-backdrop"
      onClick={(e) => {
        if (e.target === e.currentTarget) closePalette();
      }}
    >
      <div class="palette" role="dialog" aria-modal="true" aria-label="Command palette">
        <input
          ref={input}
          class="palette-input"
          type="text"
          aria-label="Search"
          placeholder="Search projects, issues, messages, work items…"
          autocomplete="off"
          spellcheck={false}
          value={palette.query()}
          onInput={(e) => palette.setQuery(e.currentTarget.value)}
          onKeyDown={onKeyDown}
        />
        <div ref={list} class="palette-list" role="listbox" aria-label="Results">
          <Show
            when={palette.rows().length > 0}
            fallback={<p class="palette-empty">{palette.emptyText()}</p>}
          >
            <For each={palette.rows()}>
              {(row, index) => (
                <>
                  <Show when={index() === 0 || palette.rows()[index() - 1]?.group !== row.group}>
                    <div class="palette-group" role="presentation">
                      {row.group}
                    </div>
                  </Show>
                  {/* biome-ignore lint/a11y/useKeyWithClickEvents: rows are chosen from the keyboard in the search field (arrows and Enter) */}
                  <div
                    class="palette-row"
                    role="option"
                    tabIndex={-1}
                    aria-selected={palette.highlight() === index()}
                    onMouseMove={() => palette.setHighlight(index())}
                    onClick={() => go(row)}
                  >
                    <span class="palette-label">{row.label}</span>
                    <span class="palette-detail">{row.detail}</span>
                  </div>
                </>
              )}
            </For>
          </Show>
        </div>
      </div>
    </div>
  );
}
