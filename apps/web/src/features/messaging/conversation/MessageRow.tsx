// One message of the list, in the grouped chat style (avatar column and header) or as a bubble.

import Forward from "lucide-solid/icons/forward";
import Pin from "lucide-solid/icons/pin";
import Reply from "lucide-solid/icons/reply";
import { createSignal, For, type JSX, Show } from "solid-js";
import { nameInk } from "../../../core/display";
import { chatStyle } from "../../../core/prefs";
import type { AuthorRef, Message, ThreadSummary } from "../../../core/records";
import { assetUrl } from "../../../core/session";
import { Avatar } from "../../../ui/Avatar";
import { AttachmentView } from "../render/AttachmentView";
import { RenderedText } from "../render/RenderedText";
import type { MessageActions } from "../threads/actions";
import { ReactionBar } from "../threads/ReactionBar";
import { ThreadChip } from "../threads/ThreadChip";
import { EditBox } from "./EditBox";
import { fullTime, longTime, type RowLayout, shortTime } from "./layout";
import { MessageToolbar } from "./MessageToolbar";
import { colorOf } from "./name-colors";
import { isOwn, profilePath } from "./rules";

/** What a row needs from its view. */
export interface RowContext {
  projectId: string;
  userId(): string | undefined;
  editingId(): string | undefined;
  highlightedId(): string | undefined;
  /** The row whose toolbar a tap opened. */
  tappedId(): string | undefined;
  /** The row that last held focus: its toolbar stays, for a dialog to give focus back to. */
  focusedId(): string | undefined;
  onRowFocus(id: string): void;
  shiftHeld(): boolean;
  onTap(id: string, event: MouseEvent): void;
  onReply(message: Message): void;
  onEdit(message: Message): void;
  onEditSaved(message: Message): void;
  onEditCancel(): void;
  onDelete(message: Message): void;
  onTag(tag: string): void;
  onOpenThread?: (thread: ThreadSummary) => void;
  /** Reactions, pins, threads, forwarding and conversion. */
  actions: MessageActions;
}

export function AuthorAvatar(props: { author: AuthorRef; size: number }) {
  return (
    <span class="author-avatar" style={{ "--author": colorOf(props.author.name) }}>
      <Avatar name={props.author.name} src={assetUrl(props.author.avatar_url)} size={props.size} />
    </span>
  );
}

export function AuthorName(props: { author: AuthorRef }) {
  const style = () => ({ color: nameInk(colorOf(props.author.name)) });
  return (
    <Show
      when={profilePath(props.author)}
      fallback={
        <span class="author-name" style={style()}>
          {props.author.name}
        </span>
      }
    >
      {(href) => (
        <a
          class="author-name"
          href={href()}
          style={style()}
          title={`Open ${props.author.name}'s profile`}
        >
          {props.author.name}
        </a>
      )}
    </Show>
  );
}

function AgentBadge(props: { author: AuthorRef }) {
  return (
    <Show when={props.author.kind === "agent"}>
      <span class="agent-badge">agent</span>
    </Show>
  );
}

function TagChips(props: { tags?: string[]; onTag(tag: string): void }) {
  return (
    <For each={props.tags ?? []}>
      {(tag) => (
        <button
          type="button"
          class="tag-chip"
          title={`Filter by ${tag}`}
          onClick={(event) => {
            event.stopPropagation();
            props.onTag(tag);
          }}
        >
          #{tag}
        </button>
      )}
    </For>
  );
}

function TimeText(props: { time: string; text: string; class?: string }) {
  return (
    <time class={props.class} datetime={props.time} title={fullTime(props.time)}>
      {props.text}
    </time>
  );
}

function ReplyQuote(props: { parent: NonNullable<Message["parent"]> }) {
  return (
    <div class="reply-quote">
      <Reply size={13} aria-hidden="true" />
      <Show
        when={!props.parent.deleted}
        fallback={<em class="reply-deleted">Original message was deleted</em>}
      >
        <span class="reply-author" style={{ color: nameInk(colorOf(props.parent.author)) }}>
          {props.parent.author}
        </span>
        <span class="reply-preview">{props.parent.preview}</span>
      </Show>
    </div>
  );
}

/** Everything under the header, in both styles; `footMarkers` leaves "(edited)" to the footer. */
function MessageContent(props: { message: Message; ctx: RowContext; bubble: boolean }) {
  const m = () => props.message;
  const editing = () => props.ctx.editingId() === m().id;
  return (
    <>
      <Show when={m().pinned_at}>
        <div class="msg-marker msg-pinned">
          <Pin size={12} aria-hidden="true" /> Pinned
        </div>
      </Show>
      <Show when={m().forwarded}>
        {(fwd) => (
          <div class="msg-marker msg-forwarded">
            <Forward size={12} aria-hidden="true" /> Forwarded from{" "}
            <span style={{ color: nameInk(colorOf(fwd().author)) }}>{fwd().author}</span>
          </div>
        )}
      </Show>
      <Show when={m().parent}>{(parent) => <ReplyQuote parent={parent()} />}</Show>
      <Show
        when={!editing()}
        fallback={
          <EditBox
            message={m()}
            projectId={props.ctx.projectId}
            onSaved={props.ctx.onEditSaved}
            onCancel={props.ctx.onEditCancel}
          />
        }
      >
        <Show when={m().body.trim() !== ""}>
          <RenderedText
            class="msg-body"
            text={m().body}
            projectId={props.ctx.projectId}
            mentions={m().mentions}
          />
        </Show>
      </Show>
      <Show when={(m().edited_at && !props.bubble) || m().silent}>
        <div class="msg-markers">
          <Show when={m().edited_at && !props.bubble}>
            <span class="msg-edited">(edited)</span>
          </Show>
          <Show when={m().silent}>
            <span class="msg-silent" title="Silent update — no notification was sent">
              (silent)
            </span>
          </Show>
        </div>
      </Show>
      <Show when={m().attachments?.length}>
        <div class="msg-attachments">
          <For each={m().attachments}>
            {(a) => <AttachmentView projectId={props.ctx.projectId} attachment={a} />}
          </For>
        </div>
      </Show>
      <ReactionBar
        reactions={m().reactions}
        onToggle={(emoji) => props.ctx.actions.react(m(), emoji)}
      />
      <Show when={m().thread}>
        {(thread) => <ThreadChip thread={thread()} onOpen={props.ctx.onOpenThread} />}
      </Show>
    </>
  );
}

/** Whether focus came from the keyboard (a click that focuses shows no toolbar of its own). */
function focusVisible(element: Element): boolean {
  try {
    return element.matches(":focus-visible");
  } catch {
    return false;
  }
}

export function MessageRow(props: { message: Message; layout: RowLayout; ctx: RowContext }) {
  const m = () => props.message;
  const own = () => isOwn(m(), props.ctx.userId());
  const grouped = () => props.layout.grouped;
  const bubble = () => chatStyle() === "bubbles";
  const tapped = () => props.ctx.tappedId() === m().id;
  // Keyboard focus on the row or inside it opens the toolbar, with every action, so that its
  // buttons come next in the tab order; it stays open while focus moves within the row (a rule
  // on focus alone would hide it for the instant focus is between two elements, and lose it).
  const [keyboardFocus, setKeyboardFocus] = createSignal(false);
  const onFocusIn = (event: FocusEvent) => {
    props.ctx.onRowFocus(m().id);
    if (focusVisible(event.target as Element)) setKeyboardFocus(true);
  };
  const onFocusOut = (event: FocusEvent) => {
    const row = event.currentTarget as HTMLElement;
    if (!row.contains(event.relatedTarget as Node | null)) setKeyboardFocus(false);
  };

  // The toolbar is only in the page while it can be seen or reached: the pointer is on the row,
  // a tap opened it, or the row holds (or last held) focus. A dozen hidden buttons in every row
  // made up a large part of the memory an open chat takes in the web view.
  const [pointerOver, setPointerOver] = createSignal(false);
  const toolbarNeeded = () => pointerOver() || tapped() || props.ctx.focusedId() === m().id;

  const toolbar = (): JSX.Element => (
    <MessageToolbar
      message={m()}
      own={own()}
      extended={props.ctx.shiftHeld() || tapped() || keyboardFocus()}
      open={tapped() || keyboardFocus()}
      onReply={() => props.ctx.onReply(m())}
      onEdit={() => props.ctx.onEdit(m())}
      onDelete={() => props.ctx.onDelete(m())}
      actions={props.ctx.actions}
    />
  );

  return (
    // biome-ignore lint/a11y/useKeyWithClickEvents: the tap only opens the toolbar on touch devices; from the keyboard, focus on the row shows it
    <article
      id={`msg-${m().id}`}
      class="msg-row"
      aria-label={`${m().author.name}, ${longTime(m().created_at)}`}
      // biome-ignore lint/a11y/noNoninteractiveTabindex: a row takes focus so that the keyboard reaches its toolbar
      tabIndex={0}
      onFocusIn={onFocusIn}
      onFocusOut={onFocusOut}
      onMouseEnter={() => setPointerOver(true)}
      onMouseLeave={() => setPointerOver(false)}
      classList={{
        "msg-first": !grouped(),
        "msg-grouped": grouped(),
        "msg-bubble-row": bubble(),
        "msg-own": own(),
        "msg-highlighted": props.ctx.highlightedId() === m().id,
        "msg-editing": props.ctx.editingId() === m().id,
      }}
      onClick={(event) => props.ctx.onTap(m().id, event)}
    >
      <Show
        when={bubble()}
        fallback={
          <>
            <div class="msg-gutter">
              <Show
                when={!grouped()}
                fallback={
                  <TimeText
                    class="msg-hover-time"
                    time={m().created_at}
                    text={shortTime(m().created_at)}
                  />
                }
              >
                <AuthorAvatar author={m().author} size={40} />
              </Show>
            </div>
            <div class="msg-main">
              <Show when={!grouped()}>
                <div class="msg-head">
                  <AuthorName author={m().author} />
                  <AgentBadge author={m().author} />
                  <TagChips tags={m().tags} onTag={props.ctx.onTag} />
                  <TimeText
                    class="msg-time"
                    time={m().created_at}
                    text={longTime(m().created_at)}
                  />
                </div>
              </Show>
              <MessageContent message={m()} ctx={props.ctx} bubble={false} />
            </div>
          </>
        }
      >
        <div class="msg-bubble">
          <Show when={m().tags?.length}>
            <div class="msg-bubble-tags">
              <TagChips tags={m().tags} onTag={props.ctx.onTag} />
            </div>
          </Show>
          <MessageContent message={m()} ctx={props.ctx} bubble={true} />
          <div class="msg-bubble-foot">
            <AuthorAvatar author={m().author} size={16} />
            <AuthorName author={m().author} />
            <AgentBadge author={m().author} />
            <Show when={m().edited_at}>
              <span class="msg-edited">(edited)</span>
            </Show>
            <TimeText class="msg-time" time={m().created_at} text={shortTime(m().created_at)} />
          </div>
        </div>
      </Show>
      <Show when={toolbarNeeded()}>{toolbar()}</Show>
    </article>
  );
}
