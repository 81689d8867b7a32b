// The strip above the message list: "<n> pinned", which unfolds the pinned messages, and
// "Threads" in views with thread features.

import ChevronDown from "lucide-solid/icons/chevron-down";
import MessagesSquare from "lucide-solid/icons/messages-square";
import Pin from "lucide-solid/icons/pin";
import PinOff from "lucide-solid/icons/pin-off";
import { createSignal, For, Show } from "solid-js";
import { nameInk } from "../../../core/display";
import type { Message } from "../../../core/records";
import { colorOf } from "../conversation/name-colors";
import { pinnedPreview } from "./wording";

export function PinsBar(props: {
  pins: readonly Message[];
  /** Shows "Threads" when given. */
  onShowThreads?: () => void;
  onJump(messageId: string): void;
  onUnpin(message: Message): void;
}) {
  const [expanded, setExpanded] = createSignal(false);
  const open = () => expanded() && props.pins.length > 0;

  return (
    <Show when={props.pins.length > 0 || props.onShowThreads}>
      <div class="pins-bar">
        <div class="pins-strip">
          <Show when={props.pins.length > 0}>
            <button
              type="button"
              class="pins-toggle"
              aria-expanded={open()}
              onClick={() => setExpanded(!expanded())}
            >
              <Pin size={13} aria-hidden="true" />
              {props.pins.length} pinned
              <ChevronDown
                size={13}
                aria-hidden="true"
                class={open() ? "pins-chevron pins-open" : "pins-chevron"}
              />
            </button>
          </Show>
          <Show when={props.onShowThreads}>
            {(show) => (
              <button type="button" class="pins-threads" onClick={() => show()()}>
                <MessagesSquare size={13} aria-hidden="true" />
                Threads
              </button>
            )}
          </Show>
        </div>
        <Show when={open()}>
          <ul class="pins-list" aria-label="Pinned messages">
            <For each={props.pins}>
              {(message) => (
                <li class="pins-row">
                  <button type="button" class="pins-jump" onClick={() => props.onJump(message.id)}>
                    <span
                      class="pins-author"
                      style={{ color: nameInk(colorOf(message.author.name)) }}
                    >
                      {message.author.name}
                    </span>
                    <span class="pins-preview">{pinnedPreview(message)}</span>
                  </button>
                  <button
                    type="button"
                    class="icon-btn pins-unpin"
                    aria-label="Unpin message"
                    title="Unpin"
                    onClick={() => props.onUnpin(message)}
                  >
                    <PinOff size={14} aria-hidden="true" />
                  </button>
                </li>
              )}
            </For>
          </ul>
        </Show>
      </div>
    </Show>
  );
}
