// One brief: its header with resolve or reopen, the scene's preview, the summary and the
// comment conversation. The editor opens above it.
import Send from "lucide-solid/icons/send";
import X from "lucide-solid/icons/x";
import { createSignal, For, onCleanup, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import { subscribe } from "../../../core/events";
import type { Brief, Message } from "../../../core/records";
import { RenderedText } from "../../messaging/render/RenderedText";
import { EditorWindow } from "./EditorWindow";
import { Layer } from "./Layer";
import { ScenePreview } from "./ScenePreview";

const COMMENT_LIMIT = 100;

/** Newest first, whatever order the page came in. */
function newestFirst(messages: readonly Message[]): Message[] {
  return [...messages].sort((a, b) =>
    a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0,
  );
}

export function BriefWindow(props: {
  brief: Brief;
  onClose(): void;
  /** Escape closes the briefs window, and this one with it. */
  onEscape(): void;
  /** The brief as the server returned it after a change made here. */
  onChanged(brief: Brief): void;
}) {
  const brief = () => props.brief;
  const [editing, setEditing] = createSignal(false);
  const [comments, setComments] = createSignal<Message[]>([]);
  const [commentsLoaded, setCommentsLoaded] = createSignal(false);
  const [conversationId, setConversationId] = createSignal<string>();
  const [statusBusy, setStatusBusy] = createSignal(false);

  async function loadComments(): Promise<void> {
    try {
      const id = conversationId() ?? (await api.briefConversation(brief().id)).id;
      setConversationId(id);
      const page = await api.listMessages(id, { limit: COMMENT_LIMIT });
      setComments(newestFirst(page.messages));
      setCommentsLoaded(true);
    } catch {
      // Comments keep what they had.
    }
  }
  void loadComments();

  onCleanup(
    subscribe((event) => {
      const id = conversationId();
      if (id && event.type.startsWith("message.") && event.data.conversation_id === id) {
        void loadComments();
      }
    }),
  );

  async function setStatus(status: "open" | "resolved"): Promise<void> {
    if (statusBusy()) return;
    setStatusBusy(true);
    try {
      props.onChanged({ ...(await api.updateBrief(brief().id, { status })) });
    } catch {
      // The window stays as it was.
    } finally {
      setStatusBusy(false);
    }
  }

  return (
    <>
      <Layer
        label={brief().title}
        level={2}
        class="brief-window"
        onBackdrop={() => props.onClose()}
        onEscape={() => props.onEscape()}
      >
        <header class="brief-head">
          <div class="brief-head-text">
            <h2>{brief().title}</h2>
            <p class="brief-muted">
              by {brief().author_name} · {brief().status}
            </p>
          </div>
          <button
            type="button"
            class="btn"
            title="Open in the Excalidraw editor"
            onClick={() => setEditing(true)}
          >
            Edit canvas
          </button>
          <Show
            when={brief().status === "resolved"}
            fallback={
              <button
                type="button"
                class="btn btn-primary"
                disabled={statusBusy()}
                onClick={() => void setStatus("resolved")}
              >
                Resolve
              </button>
            }
          >
            <button
              type="button"
              class="btn"
              disabled={statusBusy()}
              onClick={() => void setStatus("open")}
            >
              Reopen
            </button>
          </Show>
          <button
            type="button"
            class="icon-btn"
            aria-label="Close brief"
            title="Close brief"
            onClick={() => props.onClose()}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        <div class="brief-body">
          <ScenePreview scene={brief().scene} />
          <Show when={brief().summary}>
            <RenderedText text={brief().summary} projectId={brief().project_id} />
          </Show>
          <h3 class="brief-comments-head">
            Comments — the agent watching this project can iterate on them
          </h3>
          <CommentField conversationId={conversationId()} onSent={() => void loadComments()} />
          <Show when={commentsLoaded() && comments().length === 0}>
            <p class="brief-empty">
              No comments yet — suggest changes here and the agent can revise the diagram.
            </p>
          </Show>
          <ul class="brief-comments">
            <For each={comments()}>
              {(message) => (
                <li class="brief-comment">
                  <span class="brief-comment-author">{message.author.name}</span>
                  <RenderedText
                    text={message.body}
                    projectId={brief().project_id}
                    mentions={message.mentions}
                  />
                </li>
              )}
            </For>
          </ul>
        </div>
      </Layer>
      <Show when={editing()}>
        <EditorWindow
          brief={brief()}
          onClose={() => setEditing(false)}
          onSaved={(saved) => {
            setEditing(false);
            props.onChanged({ ...saved });
          }}
        />
      </Show>
    </>
  );
}

function CommentField(props: { conversationId?: string; onSent(): void }) {
  const [text, setText] = createSignal("");
  const [sending, setSending] = createSignal(false);
  const ready = () => text().trim() !== "" && !sending() && !!props.conversationId;

  async function send(event: SubmitEvent): Promise<void> {
    event.preventDefault();
    const id = props.conversationId;
    if (!ready() || !id) return;
    setSending(true);
    try {
      await api.postMessage(id, text().trim());
      setText("");
      props.onSent();
    } catch {
      // The typed comment stays for another try.
    } finally {
      setSending(false);
    }
  }

  return (
    <form class="brief-comment-form" onSubmit={send}>
      <input
        class="input"
        aria-label="Comment on this brief…"
        placeholder="Comment on this brief…"
        value={text()}
        onInput={(e) => setText(e.currentTarget.value)}
      />
      <button
        type="submit"
        class="icon-btn"
        aria-label="Send comment"
        title="Send comment"
        disabled={!ready()}
      >
        <Send size={16} aria-hidden="true" />
      </button>
    </form>
  );
}
