// One conversation: its messages oldest first, earlier pages on demand, new messages through the
// event bus, editing, deleting and clearing, with the composer at the bottom.
import {
  batch,
  createEffect,
  createMemo,
  createSignal,
  For,
  Match,
  on,
  onCleanup,
  onMount,
  Show,
  Switch,
  untrack,
} from "solid-js";
import { createStore, reconcile, unwrap } from "solid-js/store";
import { api } from "../../../core/api/facade";
import { useSession } from "../../../core/auth/session-context";
import { subscribe, type TovraEvent } from "../../../core/events";
import { chatStyle } from "../../../core/prefs";
import type { Message, ThreadSummary } from "../../../core/records";
import { LoadingIndicator } from "../../../ui/Spinner";
import { Composer } from "../composer/Composer";
import type { ComposerProps } from "../composer/contract";
import { FilePreview } from "../render/FilePreview";
import { OPEN_FILE_EVENT, type OpenFileDetail } from "../render/RenderedText";
import { createMessageActions, MessageActionDialogs } from "../threads/actions";
import { PinsBar } from "../threads/PinsBar";
import { ThreadEventLine } from "../threads/ThreadEventLine";
import { threadMention } from "../threads/wording";
import { ConfirmDialog } from "./ConfirmDialog";
import { layoutRows } from "./layout";
import {
  appendUnlessListed,
  applyEvent,
  type Effects,
  loadedTags,
  prependPage,
  removeMessage,
  replaceMessage,
} from "./list";
import { MessageRow, type RowContext } from "./MessageRow";
import { colorOf, loadNameColors } from "./name-colors";
import { arrivalText, clearErrorText, deleteErrorText, tapTogglesToolbar } from "./rules";
import { createJump, createStickToBottom } from "./scroll";
import { TagFilterBar } from "./TagFilterBar";
import { refreshUnread } from "./unread";
import "./conversation.css";

export const PAGE_SIZE = 50;

export interface ConversationViewProps {
  conversationId: string;
  projectId: string;
  /** Opens a thread in the panel; views without it (inside a thread) have no thread features. */
  onOpenThread?: (thread: ThreadSummary) => void;
  /** The id of a message to scroll to and highlight (the page's `msg` parameter). */
  jumpTo?: string;
}

type ClearMode = "closed" | "open" | "fresh";

function noHover(): boolean {
  try {
    return window.matchMedia?.("(hover: none)").matches === true;
  } catch {
    return false;
  }
}

export function ConversationView(props: ConversationViewProps) {
  const session = useSession();
  const [list, setList] = createStore<{ messages: Message[] }>({ messages: [] });
  const [hasMore, setHasMore] = createSignal(false);
  const [status, setStatus] = createSignal<"pending" | "failed" | "ready">("pending");
  const [loadingEarlier, setLoadingEarlier] = createSignal(false);
  const [tag, setTag] = createSignal("");
  const [editingId, setEditingId] = createSignal<string>();
  const [tappedId, setTappedId] = createSignal<string>();
  const [focusedId, setFocusedId] = createSignal<string>();
  const [shiftHeld, setShiftHeld] = createSignal(false);
  const [replyTo, setReplyTo] = createSignal<Message | null>(null);
  const [pins, setPins] = createSignal<Message[]>([]);
  const [preview, setPreview] = createSignal<OpenFileDetail>();
  const [deleteTarget, setDeleteTarget] = createSignal<Message>();
  const [deleting, setDeleting] = createSignal(false);
  const [deleteError, setDeleteError] = createSignal<string>();
  const [clearMode, setClearMode] = createSignal<ClearMode>("closed");
  const [clearing, setClearing] = createSignal(false);
  const [clearError, setClearError] = createSignal<string>();

  let section: HTMLElement | undefined;
  let scroller: HTMLDivElement | undefined;
  let column: HTMLDivElement | undefined;
  let composerFocus: (() => void) | undefined;
  let lastReacted: string | undefined;
  let lastJumped: string | undefined;
  // Bumped whenever a first page is asked for, so that late answers of older requests are dropped.
  let generation = 0;
  let disposed = false;

  const messages = () => list.messages;
  const plain = (): Message[] => unwrap(list.messages);
  const setMessages = (next: Message[]) =>
    setList("messages", reconcile(next, { key: "id", merge: true }));
  const layouts = createMemo(() => layoutRows(list.messages));
  const tags = createMemo(() => {
    const found = loadedTags(list.messages);
    return tag() && !found.includes(tag()) ? [...found, tag()].sort() : found;
  });

  // ---------------------------------------------------------------------------------------------
  // Scrolling

  const sticking = createStickToBottom(() => scroller);

  createEffect(
    on(
      () => list.messages.at(-1)?.id,
      (id) => {
        if (id === lastReacted) return;
        lastReacted = id;
        sticking.followIfStuck();
      },
    ),
  );

  // ---------------------------------------------------------------------------------------------
  // Loading

  function markRead() {
    const id = props.conversationId;
    api.markConversationRead(id).then(
      () => refreshUnread(),
      () => {},
    );
  }

  function loadPins() {
    const id = props.conversationId;
    api.listPins(id).then(
      (answer) => id === props.conversationId && setPins(answer?.messages ?? []),
      () => id === props.conversationId && setPins([]),
    );
  }

  function pageOptions(before?: string) {
    const options: { limit: number; before?: string; tag?: string } = { limit: PAGE_SIZE };
    if (before) options.before = before;
    if (tag()) options.tag = tag();
    return options;
  }

  createEffect(
    on([() => props.conversationId, tag], ([conversationId]) => {
      const mine = ++generation;
      setStatus("pending");
      api
        .listMessages(
          conversationId,
          untrack(() => pageOptions()),
        )
        .then(
          (page) => {
            if (mine !== generation || disposed) return;
            batch(() => {
              lastReacted = undefined;
              setMessages(page?.messages ?? []);
              setHasMore(!!page?.has_more);
              setStatus("ready");
            });
            markRead();
            sticking.restart();
          },
          () => {
            if (mine !== generation || disposed) return;
            setMessages([]);
            setHasMore(false);
            setStatus("failed");
          },
        );
    }),
  );

  createEffect(
    on(
      () => props.conversationId,
      () => {
        setEditingId(undefined);
        setReplyTo(null);
        setTappedId(undefined);
        loadPins();
      },
    ),
  );

  createEffect(
    on(
      () => props.projectId,
      (projectId) => {
        api.getProject(projectId).then(
          (project) => {
            if (project?.workspace_id) void loadNameColors(project.workspace_id);
          },
          () => {},
        );
      },
    ),
  );

  /**
   * Loads the page before the first listed message (the newest page when the list was emptied
   * meanwhile); true when one was added.
   */
  async function loadEarlier(): Promise<boolean> {
    if (loadingEarlier()) return false;
    const first = plain()[0];
    const mine = generation;
    setLoadingEarlier(true);
    try {
      const page = await api.listMessages(props.conversationId, pageOptions(first?.id));
      if (mine !== generation || disposed) return false;
      // What was on screen stays in place: it moves down by what was added above it.
      sticking.keepInPlace(() =>
        batch(() => {
          setMessages(prependPage(plain(), page?.messages ?? []));
          setHasMore(!!page?.has_more);
        }),
      );
      return true;
    } catch {
      return false;
    } finally {
      setLoadingEarlier(false);
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Jumping to a message

  const { highlightedId, jumpTo } = createJump({
    scroller: () => scroller,
    hasMore,
    loadingEarlier,
    loadEarlier,
    generation: () => generation,
    disposed: () => disposed,
    onScrolled: () => sticking.update(),
  });

  createEffect(() => {
    const target = props.jumpTo;
    if (!target) {
      lastJumped = undefined;
      return;
    }
    if (status() !== "ready" || target === lastJumped) return;
    lastJumped = target;
    void jumpTo(target);
  });

  // ---------------------------------------------------------------------------------------------
  // Realtime events

  function runEffects(effects: Effects) {
    if (effects.markRead) markRead();
    if (effects.refetchPins) loadPins();
    if (effects.refreshUnread) refreshUnread();
  }

  // Messages that arrive while the chat is open, for screen readers.
  const [arrival, setArrival] = createSignal("");

  function onEvent(event: TovraEvent) {
    if (event?.data?.conversation_id !== props.conversationId) return;
    const outcome = applyEvent(
      { messages: plain(), hasMore: hasMore() },
      event,
      props.conversationId,
      tag(),
    );
    if (!outcome) return;
    const arrived =
      event.type === "message.created" && outcome.list.messages.length > plain().length;
    if (arrived) setArrival(arrivalText(event.data.message as Message));
    batch(() => {
      setMessages(outcome.list.messages);
      setHasMore(outcome.list.hasMore);
    });
    runEffects(outcome.effects);
  }

  // ---------------------------------------------------------------------------------------------
  // Actions

  function onSent(message: Message) {
    setMessages(appendUnlessListed(plain(), message));
  }

  async function confirmDelete() {
    const target = deleteTarget();
    if (!target || deleting()) return;
    setDeleting(true);
    setDeleteError(undefined);
    try {
      await api.deleteMessage(target.id);
      setMessages(removeMessage(plain(), target.id));
      if (editingId() === target.id) setEditingId(undefined);
      setDeleteTarget(undefined);
      loadPins();
    } catch (failure) {
      setDeleteError(deleteErrorText(failure));
    } finally {
      setDeleting(false);
    }
  }

  async function confirmClear() {
    if (clearing()) return;
    setClearing(true);
    setClearError(undefined);
    try {
      await api.clearConversation(props.conversationId);
      batch(() => {
        setMessages([]);
        setHasMore(false);
        setReplyTo(null);
        setEditingId(undefined);
        setClearMode("closed");
      });
      loadPins();
      refreshUnread();
    } catch (failure) {
      setClearError(clearErrorText(failure));
    } finally {
      setClearing(false);
    }
  }

  // Threads, reactions, pins, forwarding and conversion.
  const actions = createMessageActions({
    get projectId() {
      return props.projectId;
    },
    get onOpenThread() {
      return props.onOpenThread;
    },
    replace: (message) => setMessages(replaceMessage(plain(), message)),
    setReactions: (id, reactions) =>
      setMessages(plain().map((m) => (m.id === id ? { ...m, reactions } : m))),
    reloadPins: loadPins,
  });

  const rowContext: RowContext = {
    get projectId() {
      return props.projectId;
    },
    userId: () => session.user()?.id,
    editingId,
    highlightedId,
    tappedId,
    focusedId,
    onRowFocus: setFocusedId,
    shiftHeld,
    onTap(id, event) {
      if (!noHover() || !tapTogglesToolbar(event.target as Element | null)) return;
      setTappedId((current) => (current === id ? undefined : id));
    },
    onReply(message) {
      setReplyTo(message);
      composerFocus?.();
    },
    onEdit(message) {
      setTappedId(undefined);
      setEditingId(message.id);
    },
    onEditSaved(message) {
      setMessages(replaceMessage(plain(), message));
      setEditingId(undefined);
    },
    onEditCancel() {
      setEditingId(undefined);
    },
    onDelete(message) {
      setDeleteError(undefined);
      setDeleteTarget(message);
    },
    onTag: (t) => setTag(t),
    get onOpenThread() {
      return props.onOpenThread;
    },
    actions,
  };

  // ---------------------------------------------------------------------------------------------
  // Life cycle

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Shift") setShiftHeld(true);
  };
  const onKeyUp = (event: KeyboardEvent) => {
    if (event.key === "Shift") setShiftHeld(false);
  };
  const onBlur = () => setShiftHeld(false);
  // A file reference raises its event from where it was clicked: only the view holding it opens
  // the preview, not a chat and the thread panel beside it both.
  const onOpenFile = (event: Event) => {
    const detail = (event as CustomEvent<OpenFileDetail>).detail;
    if (detail && detail.projectId === props.projectId && detail.path) setPreview(detail);
  };

  onMount(() => {
    const unsubscribe = subscribe(onEvent);
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    window.addEventListener("blur", onBlur);
    section?.addEventListener(OPEN_FILE_EVENT, onOpenFile);
    sticking.observe(column);
    onCleanup(() => {
      disposed = true;
      unsubscribe();
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
      window.removeEventListener("blur", onBlur);
      section?.removeEventListener(OPEN_FILE_EVENT, onOpenFile);
    });
  });

  const composerProps: ComposerProps = {
    get conversationId() {
      return props.conversationId;
    },
    get projectId() {
      return props.projectId;
    },
    get tagFilter() {
      return tag();
    },
    get replyTo() {
      return replyTo();
    },
    onReplyCancel: () => setReplyTo(null),
    colorOf,
    onSent,
    onRead: markRead,
    onClearCommand(fresh) {
      setClearError(undefined);
      setClearMode(fresh ? "fresh" : "open");
    },
    ref(handle) {
      composerFocus = () => handle.focus();
    },
  };

  return (
    <section
      ref={section}
      class="conversation"
      classList={{ "chat-bubbles": chatStyle() === "bubbles" }}
    >
      <PinsBar
        pins={pins()}
        onShowThreads={props.onOpenThread ? actions.showThreads : undefined}
        onJump={(id) => void jumpTo(id)}
        onUnpin={actions.unpin}
      />
      <Show when={tag() !== "" || tags().length > 0}>
        <TagFilterBar tags={tags()} active={tag()} onChange={setTag} />
      </Show>
      <div class="conversation-scroll" ref={scroller} onScroll={sticking.update}>
        <div class="conversation-column" ref={column}>
          <Switch>
            <Match when={status() === "pending"}>
              <LoadingIndicator />
            </Match>
            <Match when={status() === "failed"}>
              <p class="conversation-state">Could not load messages</p>
            </Match>
            <Match when={messages().length === 0 && !hasMore()}>
              <p class="conversation-state">No messages yet</p>
            </Match>
            <Match when={status() === "ready"}>
              <Show when={hasMore()}>
                <div class="load-earlier">
                  <button
                    type="button"
                    class="btn btn-ghost"
                    disabled={loadingEarlier()}
                    onClick={() => void loadEarlier()}
                  >
                    {loadingEarlier() ? "Loading..." : "Load earlier"}
                  </button>
                </div>
              </Show>
              <For each={messages()}>
                {(message, index) => {
                  const layout = () => layouts()[index()] ?? { divider: null, grouped: false };
                  return (
                    <>
                      <Show when={layout().divider}>
                        {(label) => (
                          <div class="day-divider">
                            <span>{label()}</span>
                          </div>
                        )}
                      </Show>
                      <Show
                        when={threadMention(message)}
                        fallback={
                          <MessageRow message={message} layout={layout()} ctx={rowContext} />
                        }
                      >
                        {(mention) => (
                          <ThreadEventLine
                            message={message}
                            mention={mention()}
                            highlighted={highlightedId() === message.id}
                            onOpenThread={props.onOpenThread}
                            onShowThreads={props.onOpenThread ? actions.showThreads : undefined}
                          />
                        )}
                      </Show>
                    </>
                  );
                }}
              </For>
            </Match>
          </Switch>
        </div>
      </div>
      <p class="visually-hidden" role="log">
        {arrival()}
      </p>
      <div class="conversation-composer">
        <Composer {...composerProps} />
      </div>
      <Show when={deleteTarget()}>
        <ConfirmDialog
          title="Delete message"
          text={
            'This message will be permanently removed for everyone. Replies to it keep a "deleted" placeholder.'
          }
          confirmLabel="Delete"
          pendingLabel="Deleting..."
          pending={deleting()}
          error={deleteError()}
          onConfirm={() => void confirmDelete()}
          onCancel={() => setDeleteTarget(undefined)}
        />
      </Show>
      <Show when={clearMode() !== "closed"}>
        <ConfirmDialog
          title={clearMode() === "fresh" ? "Start a new chat" : "Clear chat"}
          text="Every message in this channel will be removed for everyone — including pinned and agent-posted ones. This cannot be undone."
          confirmLabel={clearMode() === "fresh" ? "Start fresh" : "Clear everything"}
          pendingLabel="Clearing…"
          pending={clearing()}
          error={clearError()}
          onConfirm={() => void confirmClear()}
          onCancel={() => setClearMode("closed")}
        />
      </Show>
      <MessageActionDialogs actions={actions} />
      <Show when={preview()}>
        {(target) => (
          <FilePreview
            projectId={props.projectId}
            src={target().src}
            repo={target().repo}
            path={target().path}
            onClose={() => setPreview(undefined)}
          />
        )}
      </Show>
    </section>
  );
}
