// The message actions beyond replying and editing, for one conversation view: reactions, pins,
// and the dialogs they open (create thread, forward, convert to issue, the threads list). The
// view hands in how to change its list; the server's answer, never a guess, is what changes it.
import { type Accessor, createSignal, Match, Switch } from "solid-js";
import { api } from "../../../core/api/facade";
import type { Message, Reaction, ThreadSummary } from "../../../core/records";
import { ConvertDialog } from "./ConvertDialog";
import { CreateThreadDialog } from "./CreateThreadDialog";
import { ForwardDialog } from "./ForwardDialog";
import { ThreadsList } from "./ThreadsList";

export interface ActionHost {
  readonly projectId: string;
  /** Opens a thread in the panel; without it the view has no thread features. */
  readonly onOpenThread?: (thread: ThreadSummary) => void;
  /** Puts an answered message in place of the listed one. */
  replace(message: Message): void;
  setReactions(messageId: string, reactions: Reaction[]): void;
  /** Fetches the pins list again. */
  reloadPins(): void;
}

type Open =
  | { kind: "thread"; message: Message }
  | { kind: "forward"; message: Message }
  | { kind: "convert"; message: Message }
  | { kind: "threads" };

export interface MessageActions {
  host: ActionHost;
  open: Accessor<Open | undefined>;
  close(): void;
  react(message: Message, emoji: string): void;
  togglePin(message: Message): void;
  unpin(message: Message): void;
  createThread(message: Message): void;
  forward(message: Message): void;
  convert(message: Message): void;
  showThreads(): void;
}

export function createMessageActions(host: ActionHost): MessageActions {
  const [open, setOpen] = createSignal<Open>();
  const ignore = () => {};
  return {
    host,
    open,
    close: () => setOpen(undefined),
    react(message, emoji) {
      api.toggleReaction(message.id, emoji).then((answer) => {
        if (Array.isArray(answer?.reactions)) host.setReactions(message.id, answer.reactions);
      }, ignore);
    },
    togglePin(message) {
      api.pinMessage(message.id, !message.pinned_at).then((answer) => {
        if (answer?.id === message.id) host.replace(answer);
      }, ignore);
    },
    unpin(message) {
      api
        .pinMessage(message.id, false)
        .then((answer) => {
          if (answer?.id === message.id) host.replace(answer);
        }, ignore)
        .finally(() => host.reloadPins());
    },
    createThread: (message) => setOpen({ kind: "thread", message }),
    forward: (message) => setOpen({ kind: "forward", message }),
    convert: (message) => setOpen({ kind: "convert", message }),
    showThreads: () => setOpen({ kind: "threads" }),
  };
}

/** The dialog of the conversation view that is open now, if any. */
export function MessageActionDialogs(props: { actions: MessageActions }) {
  const host = () => props.actions.host;
  const close = () => props.actions.close();
  const openThread = (thread: ThreadSummary) => {
    close();
    host().onOpenThread?.({ id: thread.id, title: thread.title, reply_count: thread.reply_count });
  };
  const withMessage = (kind: Open["kind"]) => {
    const o = props.actions.open();
    return o && o.kind === kind && "message" in o ? o.message : undefined;
  };
  return (
    <Switch>
      <Match when={withMessage("thread")} keyed>
        {(message) => (
          <CreateThreadDialog message={message} onCreated={openThread} onClose={close} />
        )}
      </Match>
      <Match when={withMessage("forward")} keyed>
        {(message) => (
          <ForwardDialog message={message} projectId={host().projectId} onClose={close} />
        )}
      </Match>
      <Match when={withMessage("convert")} keyed>
        {(message) => (
          <ConvertDialog message={message} projectId={host().projectId} onClose={close} />
        )}
      </Match>
      <Match when={props.actions.open()?.kind === "threads"}>
        <ThreadsList projectId={host().projectId} onOpen={openThread} onClose={close} />
      </Match>
    </Switch>
  );
}
