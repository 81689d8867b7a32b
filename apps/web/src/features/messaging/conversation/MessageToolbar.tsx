// The row's toolbar: shown while the row is hovered, or opened by a tap on devices without hover.
// Its buttons come from `toolbarItems`, in order; the rarer actions appear only while Shift is
// held or after a tap.
import Check from "lucide-solid/icons/check";
import Hash from "lucide-solid/icons/hash";
import Link from "lucide-solid/icons/link";
import Lock from "lucide-solid/icons/lock";
import Pencil from "lucide-solid/icons/pencil";
import Reply from "lucide-solid/icons/reply";
import Trash from "lucide-solid/icons/trash";
import { createSignal, For, type JSX, Match, onCleanup, Switch } from "solid-js";
import { serverUrl } from "../../../core/session";
import type { Message } from "../../../local/records";
import { copyText } from "../render/RenderedText";
import { LOCKED_TITLE, messageLink, type ToolbarItem, toolbarItems } from "./rules";

const COPIED_MS = 1_500;

export interface ToolbarProps {
  message: Message;
  own: boolean;
  extended: boolean;
  open: boolean;
  onReply(): void;
  onEdit(): void;
  onDelete(): void;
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
    });
  const link = () =>
    messageLink(serverUrl() || window.location.origin, window.location.pathname, props.message.id);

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
            <Match when={item === "reply"}>
              <ToolButton label="Reply" onClick={props.onReply}>
                <Reply size={15} />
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
