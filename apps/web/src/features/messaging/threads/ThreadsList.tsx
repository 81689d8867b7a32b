// The "Threads" modal: every thread of the project, latest activity first as the server orders
// them. A failed load keeps the spinner.
import { createSignal, For, onMount, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import type { ThreadSummary, ThreadView } from "../../../core/records";
import { Spinner } from "../../../ui/Spinner";
import { Modal } from "./Modal";
import { parentSuffix, replyCountText, threadActivity, threadTitle } from "./wording";

export function ThreadsList(props: {
  projectId: string;
  onOpen(thread: ThreadSummary): void;
  onClose(): void;
}) {
  const [threads, setThreads] = createSignal<ThreadView[]>();

  onMount(() => {
    api.listThreads(props.projectId).then(
      (answer) => setThreads(answer?.threads ?? []),
      () => {},
    );
  });

  return (
    <Modal title="Threads" closeLabel="Close" class="threads-list" onClose={props.onClose}>
      <Show
        when={threads()}
        fallback={
          <div class="threads-loading" role="status" aria-label="Loading threads">
            <Spinner size={20} />
          </div>
        }
      >
        {(list) => (
          <Show
            when={list().length > 0}
            fallback={<p class="thread-empty">No threads yet — start one from a message.</p>}
          >
            <ul class="threads-rows">
              <For each={list()}>
                {(thread) => (
                  <li>
                    <button
                      type="button"
                      class="threads-row"
                      onClick={() =>
                        props.onOpen({
                          id: thread.id,
                          title: thread.title,
                          reply_count: thread.reply_count,
                        })
                      }
                    >
                      <span class="threads-row-head">
                        <span class="threads-row-title">{threadTitle(thread.title)}</span>
                        <span class="threads-row-time">{threadActivity(thread)}</span>
                      </span>
                      <span class="threads-row-meta">
                        {replyCountText(thread.reply_count)}
                        {parentSuffix(thread)}
                      </span>
                    </button>
                  </li>
                )}
              </For>
            </ul>
          </Show>
        )}
      </Show>
    </Modal>
  );
}
