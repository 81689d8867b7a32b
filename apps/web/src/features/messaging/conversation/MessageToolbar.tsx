// The row's toolbar: shown while the row is hovered, or opened by a tap on devices without hover.
// Its buttons come from `toolbarItems`, in order; the rarer actions appear only while Shift is
// held or after a tap.
import Check from "lucide-solid/icons/check";
import CircleDot from "lucide-solid/icons/circle-dot";
import Forward from "lucide-solid/icons/forward";
import Hash from "lucide-solid/icons/hash";
import Link from "lucide-solid/icons/link";
import Lock from "lucide-solid/icons/lock";
import MessageSquarePlus from "lucide-solid/icons/message-square-plus";
import Pencil from "lucide-solid/icons/pencil";
import Pin from "lucide-solid/icons/pin";
import PinOff from "lucide-solid/icons/pin-off";
import Reply from "lucide-solid/icons/reply";
import Trash from "lucide-solid/icons/trash";
import { createSignal, For, type JSX, Match, onCleanup, Switch } from "solid-js";
import type { Message } from "../../../core/records";
import { copyText } from "../../../ui/clipboard";
import type { MessageActions } from "../threads/actions";
import { COPIED_MS, currentMessageAddress } from "../threads/copy";
import { QUICK_REACTIONS } from "../threads/wording";
import { LOCKED_TITLE, type ToolbarItem, toolbarItems } from "./rules";

export interface ToolbarProps {
  message: Message;
  own: boolean;
  extended: boolean;
  open: boolean;
  onReply(): void;
  onEdit(): void;
  onDelete(): void;
  /** Reactions, pins, threads, forwarding and conversion. */
  actions: MessageActions;
}

function ToolButton(props: {
  label: string;
  title?: string;
  danger?: boolean;
  onClick(): void;
  children: JSX.Element;
}) {
  return (
    <button
      type="button"
      class="msg-tool"
      classList={{ "msg-tool-danger": props.danger }}
      title={props.title ?? props.label}
      aria-label={props.label}
      onClick={(event) => {
        event.stopPropagation();
        props.onClick();
      }}
    >
      {props.children}
    </button>
  );
}

/** A copy button that shows a check mark and "Copied" for a moment after a successful copy. */
function CopyButton(props: { label: string; text: () => string; icon: JSX.Element }) {
  const [copied, setCopied] = createSignal(false);
  let timer: ReturnType<typeof setTimeout> | undefined;
  onCleanup(() => clearTimeout(timer));
  return (
    <ToolButton
      label={props.label}
      title={copied() ? "Copied" : props.label}
      onClick={() => {
        void copyText(props.text()).then((ok) => {
          if (!ok) return;
          setCopied(true);
          clearTimeout(timer);
          timer = setTimeout(() => setCopied(false), COPIED_MS);
        });
      }}
    >
      {copied() ? <Check size={15} /> : props.icon}
    </ToolButton>
  );
}

export function MessageToolbar(props: ToolbarProps) {
  const items = () =>
    toolbarItems({
      own: props.own,
      agentRead: props.message.agent_read,
      extended: props.extended,
      pinned: !!props.message.pinned_at,
      threads: !!props.actions.host.onOpenThread,
      hasThread: !!props.message.thread,
    });
  const link = () => currentMessageAddress(props.message.id);

  return (
    <div
      class="msg-toolbar"
      classList={{ open: props.open }}
      role="toolbar"
      aria-label="Message actions"
    >
      <For each={items()}>
        {(item: ToolbarItem) => (
          <Switch>
            <Match when={item === "react"}>
              <For each={QUICK_REACTIONS}>
                {(emoji) => (
                  <ToolButton
                    label={`React with ${emoji}`}
                    title={`React ${emoji}`}
                    onClick={() => props.actions.react(props.message, emoji)}
                  >
                    <span class="msg-tool-emoji">{emoji}</span>
                  </ToolButton>
                )}
              </For>
            </Match>
            <Match when={item === "reply"}>
              <ToolButton label="Reply" onClick={props.onReply}>
                <Reply size={15} />
              </ToolButton>
            </Match>
            <Match when={item === "pin" || item === "unpin"}>
              <ToolButton
                label={item === "pin" ? "Pin message" : "Unpin message"}
                onClick={() => props.actions.togglePin(props.message)}
              >
                {item === "pin" ? <Pin size={15} /> : <PinOff size={15} />}
              </ToolButton>
            </Match>
            <Match when={item === "forward"}>
              <ToolButton label="Forward" onClick={() => props.actions.forward(props.message)}>
                <Forward size={15} />
              </ToolButton>
            </Match>
            <Match when={item === "thread"}>
              <ToolButton
                label="Create thread"
                onClick={() => props.actions.createThread(props.message)}
              >
                <MessageSquarePlus size={15} />
              </ToolButton>
            </Match>
            <Match when={item === "convert"}>
              <ToolButton
                label="Convert to issue"
                onClick={() => props.actions.convert(props.message)}
              >
                <CircleDot size={15} />
              </ToolButton>
            </Match>
            <Match when={item === "copy-link"}>
              <CopyButton label="Copy link" text={link} icon={<Link size={15} />} />
            </Match>
            <Match when={item === "copy-id"}>
              <CopyButton
                label="Copy message ID"
                text={() => props.message.id}
                icon={<Hash size={15} />}
              />
            </Match>
            <Match when={item === "edit"}>
              <ToolButton label="Edit" onClick={props.onEdit}>
                <Pencil size={15} />
              </ToolButton>
            </Match>
            <Match when={item === "locked"}>
              <span
                class="msg-tool msg-tool-lock"
                title={LOCKED_TITLE}
                role="img"
                aria-label={LOCKED_TITLE}
              >
                <Lock size={15} />
              </span>
            </Match>
            <Match when={item === "delete"}>
              <ToolButton label="Delete message" danger onClick={props.onDelete}>
                <Trash size={15} />
              </ToolButton>
            </Match>
          </Switch>
        )}
      </For>
    </div>
  );
}
