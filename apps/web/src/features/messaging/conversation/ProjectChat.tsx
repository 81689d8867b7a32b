// The chat frame that project and issue pages embed: finds the conversation, shows it, and keeps
// the thread that is open beside it.
import { useSearchParams } from "@solidjs/router";
import { createResource, createSignal, Match, Show, Switch } from "solid-js";
import { api } from "../../../core/api/facade";
import type { ThreadSummary } from "../../../core/records";
import { LoadingIndicator } from "../../../ui/Spinner";
import { ThreadPanel } from "../threads/ThreadPanel";
import { ConversationView } from "./ConversationView";

export interface ProjectChatProps {
  projectId: string;
  /** The conversation to show; the project's own conversation when none is given. */
  conversationId?: string;
}

/** The first value of a query parameter that may be repeated. */
export function firstParam(value: string | string[] | undefined): string | undefined {
  const first = Array.isArray(value) ? value[0] : value;
  return first || undefined;
}

export function ProjectChat(props: ProjectChatProps) {
  const [search] = useSearchParams();
  const [conversation] = createResource(
    () => ({ projectId: props.projectId, given: props.conversationId }),
    async ({ projectId, given }) => given ?? (await api.projectConversation(projectId)).id,
  );
  // One thread at a time; opening another replaces it.
  const [thread, setThread] = createSignal<ThreadSummary>();

  return (
    <div class="project-chat" classList={{ "thread-open": !!thread() }}>
      <Switch>
        <Match when={conversation.error}>
          <p class="conversation-state">Could not load conversation</p>
        </Match>
        <Match when={conversation.loading}>
          <LoadingIndicator />
        </Match>
        <Match when={conversation()}>
          {(id) => (
            <Show when={id()} keyed>
              {(conversationId) => (
                <ConversationView
                  conversationId={conversationId}
                  projectId={props.projectId}
                  onOpenThread={setThread}
                  jumpTo={firstParam(search.msg)}
                />
              )}
            </Show>
          )}
        </Match>
      </Switch>
      <Show when={thread()} keyed>
        {(open) => (
          <ThreadPanel
            thread={open}
            projectId={props.projectId}
            onClose={() => setThread(undefined)}
          />
        )}
      </Show>
    </div>
  );
}
