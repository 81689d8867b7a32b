// The chip under a message that has a thread: its title and reply count; a click opens it.
import MessagesSquare from "lucide-solid/icons/messages-square";
import type { ThreadSummary } from "../../../core/records";
import { replyCountText, threadTitle } from "./wording";

export function ThreadChip(props: { thread: ThreadSummary; onOpen?: (t: ThreadSummary) => void }) {
  return (
    <button
      type="button"
      class="thread-chip"
      disabled={!props.onOpen}
      onClick={(event) => {
        event.stopPropagation();
        props.onOpen?.(props.thread);
      }}
    >
      <MessagesSquare size={14} aria-hidden="true" />
      <span>{threadTitle(props.thread.title)}</span>
      <span class="thread-chip-count">· {replyCountText(props.thread.reply_count)}</span>
    </button>
  );
}
