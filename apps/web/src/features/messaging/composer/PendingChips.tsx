// The chips of pending attachments: thumbnail or icon, name, status line, remove button.
import FileIcon from "lucide-solid/icons/file";
import X from "lucide-solid/icons/x";
import { For, Match, Show, Switch } from "solid-js";
import { Spinner } from "../../../ui/Spinner";
import { readyLine } from "./logic";
import type { PendingAttachments } from "./pending";

export function PendingChips(props: { pending: PendingAttachments }) {
  return (
    <Show when={props.pending.list().length > 0}>
      <ul class="composer-chips" aria-label="Attachments">
        <For each={props.pending.list()}>
          {(p) => (
            <li class="composer-chip" classList={{ "composer-chip-error": p.status === "error" }}>
              <Show
                when={p.previewUrl}
                fallback={
                  <span class="composer-chip-icon">
                    <FileIcon size={22} aria-hidden="true" />
                  </span>
                }
              >
                {(url) => <img class="composer-chip-thumb" src={url()} alt="" />}
              </Show>
              <div class="composer-chip-text">
                <span class="composer-chip-name">{p.file.name}</span>
                <span class="composer-chip-status">
                  <Switch>
                    <Match when={p.status === "uploading"}>
                      <Spinner size={10} /> uploading…
                    </Match>
                    <Match when={p.status === "error"}>{p.error}</Match>
                    <Match when={p.status === "ready"}>{readyLine(p.file.name, p.file.size)}</Match>
                  </Switch>
                </span>
              </div>
              <button
                type="button"
                class="composer-chip-remove"
                aria-label={`Remove ${p.file.name}`}
                title={`Remove ${p.file.name}`}
                onClick={() => props.pending.remove(p.localId)}
              >
                <X size={14} aria-hidden="true" />
              </button>
            </li>
          )}
        </For>
      </ul>
    </Show>
  );
}
