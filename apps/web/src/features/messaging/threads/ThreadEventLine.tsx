// A message announcing a new thread, drawn as one line: who started which thread, a way to the
// list of all threads, and when.
import type { Mention, Message, ThreadSummary } from "../../../core/records";
import { fullTime, longTime } from "../conversation/layout";
import { AuthorAvatar, AuthorName } from "../conversation/MessageRow";

export function ThreadEventLine(props: {
  message: Message;
  mention: Mention;
  highlighted?: boolean;
  onOpenThread?: (thread: ThreadSummary) => void;
  onShowThreads?: () => void;
}) {
  const m = () => props.message;
  return (
    <div
      id={`msg-${m().id}`}
      class="thread-event"
      classList={{ "msg-highlighted": props.highlighted }}
    >
      <AuthorAvatar author={m().author} size={28} />
      <AuthorName author={m().author} />
      <span class="thread-event-verb">started a thread:</span>
      <button
        type="button"
        class="link-btn thread-event-title"
        disabled={!props.onOpenThread}
        onClick={() =>
          props.onOpenThread?.({
            id: props.mention.id,
            title: props.mention.label || null,
            reply_count: 0,
          })
        }
      >
        {props.mention.label || "thread"}
      </button>
      <span class="thread-event-dot">·</span>
      <button
        type="button"
        class="link-btn"
        disabled={!props.onShowThreads}
        onClick={() => props.onShowThreads?.()}
      >
        See all threads
      </button>
      <time class="thread-event-time" datetime={m().created_at} title={fullTime(m().created_at)}>
        {longTime(m().created_at)}
      </time>
    </div>
  );
}
