// The thread panel beside the project chat: the thread's own conversation, resizable by its left
// edge (the width is kept across reloads), switchable to cover the whole window, and covering it
// anyway on narrow windows.
import Maximize2 from "lucide-solid/icons/maximize-2";
import MessagesSquare from "lucide-solid/icons/messages-square";
import Minimize2 from "lucide-solid/icons/minimize-2";
import X from "lucide-solid/icons/x";
import { createSignal, onCleanup, onMount, Show, untrack } from "solid-js";
import {
  dragThreadWidth,
  MIN_THREAD_WIDTH,
  storeThreadWidth,
  threadWidth,
} from "../../../core/prefs";
import type { ThreadSummary } from "../../../core/records";
import { useDismiss } from "../../../ui/dismiss";
import { ConversationView } from "../conversation/ConversationView";
import { replyCountText, threadTitle } from "./wording";
import "./threads.css";

/** Below this window width the panel covers the whole window and cannot be resized. */
export const NARROW_WINDOW_PX = 640;
const KEY_STEP_PX = 16;

export function ThreadPanel(props: { thread: ThreadSummary; projectId: string; onClose(): void }) {
  // The head keeps what the panel was opened with; the chip in the list follows the replies.
  const opened = untrack(() => ({ ...props.thread }));
  // A width kept from a wider window is clamped as a drag would be, so the chat keeps its room.
  const [width, setWidth] = createSignal(
    dragThreadWidth(window.innerWidth, window.innerWidth - threadWidth()),
  );
  const [dragging, setDragging] = createSignal(false);
  const [full, setFull] = createSignal(false);
  const [windowWidth, setWindowWidth] = createSignal(window.innerWidth);
  const wide = () => windowWidth() >= NARROW_WINDOW_PX;

  function startDrag(event: PointerEvent) {
    if (full() || event.button !== 0) return;
    event.preventDefault();
    setDragging(true);
    (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
  }

  function drag(event: PointerEvent) {
    if (dragging()) setWidth(dragThreadWidth(window.innerWidth, event.clientX));
  }

  function endDrag() {
    if (!dragging()) return;
    setDragging(false);
    storeThreadWidth(width());
  }

  const maxWidth = () => dragThreadWidth(windowWidth(), 0);

  // The keyboard moves the edge like a drag of a few pixels.
  function keyResize(event: KeyboardEvent) {
    const step =
      event.key === "ArrowLeft" ? KEY_STEP_PX : event.key === "ArrowRight" ? -KEY_STEP_PX : 0;
    if (step === 0 || full()) return;
    event.preventDefault();
    const edge = window.innerWidth - width() - step;
    setWidth(dragThreadWidth(window.innerWidth, edge));
    storeThreadWidth(width());
  }

  const onResize = () => setWindowWidth(window.innerWidth);
  // Escape leaves the full-window view (the panel itself stays open).
  useDismiss(() => setFull(false), full);

  onMount(() => {
    window.addEventListener("resize", onResize);
    onCleanup(() => {
      window.removeEventListener("resize", onResize);
    });
  });

  return (
    <aside
      class="thread-panel"
      classList={{
        "thread-panel-cover": !wide() || full(),
        "thread-panel-dragging": dragging(),
      }}
      style={wide() && !full() ? { width: `${width()}px` } : {}}
      aria-label="Thread"
    >
      <Show when={wide()}>
        {/* biome-ignore lint/a11y/useSemanticElements: a movable splitter, which an <hr> cannot be */}
        <div
          class="thread-resizer"
          role="separator"
          tabIndex={0}
          aria-orientation="vertical"
          aria-label="Resize thread panel"
          aria-valuenow={Math.round(width())}
          aria-valuemin={MIN_THREAD_WIDTH}
          aria-valuemax={maxWidth()}
          onKeyDown={keyResize}
          onPointerDown={startDrag}
          onPointerMove={drag}
          onPointerUp={endDrag}
          onPointerCancel={endDrag}
          onLostPointerCapture={endDrag}
        />
      </Show>
      <header class="thread-head">
        <MessagesSquare size={16} aria-hidden="true" />
        <span class="thread-head-title">{threadTitle(opened.title)}</span>
        <span class="thread-head-count">{replyCountText(opened.reply_count)}</span>
        <span class="thread-head-space" />
        <Show when={wide()}>
          <button
            type="button"
            class="icon-btn"
            aria-label={full() ? "Restore thread panel" : "Enlarge thread"}
            title={full() ? "Restore" : "Enlarge to fullscreen"}
            onClick={() => setFull(!full())}
          >
            {full() ? <Minimize2 size={15} /> : <Maximize2 size={15} />}
          </button>
        </Show>
        <button
          type="button"
          class="icon-btn"
          aria-label="Close thread"
          title="Close thread"
          onClick={() => props.onClose()}
        >
          <X size={16} />
        </button>
      </header>
      <div class="thread-body">
        <ConversationView conversationId={opened.id} projectId={props.projectId} />
      </div>
    </aside>
  );
}
