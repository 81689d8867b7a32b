// The reactions under a message: one chip per emoji with its count, the reactors' names as the
// tooltip, highlighted when the user is among them. A click toggles the user's own reaction.
import { For, Show } from "solid-js";
import type { Reaction } from "../../../core/records";

export function ReactionBar(props: {
  reactions: readonly Reaction[] | undefined;
  onToggle(emoji: string): void;
}) {
  return (
    <Show when={props.reactions?.length}>
      <div class="msg-reactions">
        <For each={props.reactions}>
          {(r) => (
            <button
              type="button"
              class="reaction"
              classList={{ mine: r.mine }}
              title={(r.names ?? []).join(", ")}
              aria-pressed={r.mine}
              onClick={(event) => {
                event.stopPropagation();
                props.onToggle(r.emoji);
              }}
            >
              {r.emoji} {r.count}
            </button>
          )}
        </For>
      </div>
    </Show>
  );
}
