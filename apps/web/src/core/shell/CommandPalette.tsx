import { useNavigate } from "@solidjs/router";
import { createMemo, createUniqueId, For, onCleanup, onMount, Show } from "solid-js";
import { useDismiss } from "../../ui/dismiss";
import { useFocusReturn } from "../../ui/focus-return";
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

  const listId = createUniqueId();
  const optionId = (index: number) => `${listId}-o${index}`;
  // Consecutive rows of one group share a labelled group of options.
  const groups = createMemo(() => {
    const out: { name: string; rows: { row: PaletteRow; index: number }[] }[] = [];
    palette.rows().forEach((row, index) => {
      const last = out[out.length - 1];
      if (last && last.name === row.group) last.rows.push({ row, index });
      else out.push({ name: row.group, rows: [{ row, index }] });
    });
    return out;
  });

  useFocusReturn();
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
          role="combobox"
          aria-label="Search"
          aria-autocomplete="list"
          aria-expanded={palette.rows().length > 0}
          aria-controls={palette.rows().length > 0 ? listId : undefined}
          aria-activedescendant={palette.highlighted() ? optionId(palette.highlight()) : undefined}
          placeholder="Search projects, issues, messages, work items…"
          autocomplete="off"
          spellcheck={false}
          value={palette.query()}
          onInput={(e) => palette.setQuery(e.currentTarget.value)}
          onKeyDown={onKeyDown}
        />
        <Show
          when={palette.rows().length > 0}
          fallback={
            <p class="palette-empty" role="status">
              {palette.emptyText()}
            </p>
          }
        >
          <div ref={list} id={listId} class="palette-list" role="listbox" aria-label="Results">
            <For each={groups()}>
              {(group, groupIndex) => (
                // biome-ignore lint/a11y/useSemanticElements: a listbox holds options and groups of options, not fieldsets
                <div role="group" aria-labelledby={`${listId}-g${groupIndex()}`}>
                  <div id={`${listId}-g${groupIndex()}`} class="palette-group" role="presentation">
                    {group.name}
                  </div>
                  <For each={group.rows}>
                    {({ row, index }) => (
                      // biome-ignore lint/a11y/useKeyWithClickEvents: rows are chosen from the keyboard in the search field (arrows and Enter)
                      <div
                        id={optionId(index)}
                        class="palette-row"
                        role="option"
                        tabIndex={-1}
                        aria-selected={palette.highlight() === index}
                        onMouseMove={() => palette.setHighlight(index)}
                        onClick={() => go(row)}
                      >
                        <span class="palette-label">{row.label}</span>
                        <span class="palette-detail">{row.detail}</span>
                      </div>
                    )}
                  </For>
                </div>
              )}
            </For>
          </div>
        </Show>
      </div>
    </div>
  );
}
