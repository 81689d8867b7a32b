// The message composer at the bottom of a conversation view: text with slash commands, files that
// upload at once, tags, a reply target and the reference popover.
import Paperclip from "lucide-solid/icons/paperclip";
import TagIcon from "lucide-solid/icons/tag";
import { createEffect, createMemo, createSignal, on, onCleanup, onMount, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import type { Mentionables } from "../../../core/records";
import { useDismiss } from "../../../ui/dismiss";
import { Spinner } from "../../../ui/Spinner";
import type { ComposerProps } from "./contract";
import { loadProjectFiles, loadRepoFiles } from "./lists";
import {
  evaluateTrigger,
  insertPlaceholder,
  insertReference,
  isSendable,
  MAX_BOX_HEIGHT,
  type PopoverItem,
  parseCommand,
  popoverItems,
  type Trigger,
  toggleTag,
} from "./logic";
import { PendingChips } from "./PendingChips";
import { createPendingAttachments } from "./pending";
import { ReferencePopover } from "./ReferencePopover";
import { ReplyBar } from "./ReplyBar";
import { TagRow } from "./TagRow";
import "./composer.css";
import { errorText } from "../../../ui/errors";

const PLACEHOLDER = "Message — **bold**, `code`, ``` blocks, or Ctrl+V an image";
const TAG_TOOLTIP = "Tag this message (frontend, backend, visual, mcp, …)";

function hasFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes("Files");
}

export function Composer(props: ComposerProps) {
  const [text, setText] = createSignal("");
  const [sending, setSending] = createSignal(false);
  const [error, setError] = createSignal<string | null>(null);
  const [tags, setTags] = createSignal<string[]>([]);
  const [pickerOpen, setPickerOpen] = createSignal(false);
  const [dragOver, setDragOver] = createSignal(false);
  const [trigger, setTrigger] = createSignal<Trigger | undefined>();
  const [selected, setSelected] = createSignal(0);
  const [mentionables, setMentionables] = createSignal<Mentionables | undefined>();
  const [files, setFiles] = createSignal<string[]>([]);
  const [repoFiles, setRepoFiles] = createSignal<string[]>([]);
  let filesAsked = false;
  let repoFilesAsked = false;

  const pending = createPendingAttachments(() => props.projectId);
  let box: HTMLTextAreaElement | undefined;
  let chooser: HTMLInputElement | undefined;

  const sendable = () => isSendable(text(), sending(), pending.list());
  const uploading = () => pending.list().some((p) => p.status === "uploading");
  const items = createMemo<PopoverItem[]>(() => {
    const t = trigger();
    if (!t) return [];
    return popoverItems(t, {
      mentionables: mentionables(),
      files: files(),
      repoFiles: repoFiles(),
    });
  });
  const popoverShown = () => items().length > 0;
  useDismiss(() => setTrigger(undefined), popoverShown);

  // The lists belong to the project: asked when the view starts, and again should it move to
  // another project; a late answer for a previous project is dropped.
  createEffect(
    on(
      () => props.projectId,
      (projectId) => {
        setMentionables(undefined);
        setFiles([]);
        setRepoFiles([]);
        filesAsked = false;
        repoFilesAsked = false;
        api.mentionables(projectId).then(
          (answer) => {
            if (props.projectId === projectId) setMentionables(answer);
          },
          () => {},
        );
      },
    ),
  );
  onMount(() => props.ref?.({ focus: () => box?.focus() }));
  onCleanup(() => pending.clear());

  function resize() {
    if (!box) return;
    box.style.height = "auto";
    box.style.height = `${Math.min(box.scrollHeight, MAX_BOX_HEIGHT)}px`;
  }

  function setBoxText(next: string, caret?: number) {
    setText(next);
    if (box) {
      box.value = next;
      if (caret !== undefined) box.setSelectionRange(caret, caret);
    }
    resize();
  }

  function evaluateAt(caret: number) {
    const next = evaluateTrigger(text(), caret);
    setTrigger(next);
    if (!next) return;
    setSelected(0);
    const projectId = props.projectId;
    if (next.kind === "file" && !filesAsked) {
      filesAsked = true;
      void loadProjectFiles(projectId).then((paths) => {
        if (props.projectId === projectId) setFiles(paths);
      });
    }
    if (next.kind === "gh" && !repoFilesAsked) {
      repoFilesAsked = true;
      void loadRepoFiles(projectId).then((entries) => {
        if (props.projectId === projectId) setRepoFiles(entries);
      });
    }
  }

  function onInput(event: InputEvent & { currentTarget: HTMLTextAreaElement }) {
    setText(event.currentTarget.value);
    resize();
    evaluateAt(event.currentTarget.selectionStart ?? text().length);
  }

  function choose(item: PopoverItem) {
    const t = trigger();
    if (!t) return;
    const caret = box?.selectionStart ?? text().length;
    const edit = insertReference(text(), t.start, caret, item.insert);
    setTrigger(undefined);
    box?.focus();
    setBoxText(edit.text, edit.caret);
    if (!edit.spaced) evaluateAt(edit.caret);
  }

  function onKeyDown(event: KeyboardEvent) {
    if (event.isComposing) return;
    if (popoverShown()) {
      const count = items().length;
      if (event.key === "ArrowDown") {
        event.preventDefault();
        setSelected((i) => Math.min(i + 1, count - 1));
        return;
      }
      if (event.key === "ArrowUp") {
        event.preventDefault();
        setSelected((i) => Math.max(i - 1, 0));
        return;
      }
      if (event.key === "Enter" || event.key === "Tab") {
        event.preventDefault();
        const item = items()[Math.min(selected(), count - 1)];
        if (item) choose(item);
        return;
      }
    }
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      void send();
      return;
    }
    if (event.key === "Escape") {
      if (trigger()) setTrigger(undefined);
      else if (props.replyTo) props.onReplyCancel();
    }
  }

  function clearBox() {
    setBoxText("");
    setTrigger(undefined);
  }

  async function send() {
    if (!sendable()) return;
    const command = parseCommand(text());
    if (command.kind === "clear") {
      clearBox();
      props.onClearCommand(command.fresh);
      return;
    }
    if (command.kind === "todo") {
      if (command.task === "") {
        setError("Usage: /todo <task>");
        return;
      }
      setSending(true);
      setError(null);
      try {
        await api.createTodo(props.projectId, command.task);
        clearBox();
      } catch (e) {
        setError(errorText(e, "Could not add todo"));
      } finally {
        setSending(false);
      }
      return;
    }
    const ids = pending.readyIds();
    const reply = props.replyTo;
    const chosenTags = tags();
    setError(null);
    setSending(true);
    let sent = false;
    try {
      const message = await api.postMessage(
        props.conversationId,
        command.body,
        ids,
        reply ? reply.id : undefined,
        chosenTags.length > 0 ? chosenTags : undefined,
      );
      const filter = props.tagFilter;
      if (!filter || (message.tags ?? []).includes(filter)) props.onSent(message);
      clearBox();
      setTags([]);
      props.onReplyCancel();
      pending.removeSent(ids);
      sent = true;
    } catch (e) {
      setError(errorText(e, "Could not send message"));
    } finally {
      setSending(false);
    }
    if (sent) {
      box?.focus();
      props.onRead();
    }
  }

  function addFiles(list: Iterable<File>) {
    for (const file of list) pending.add(file);
  }

  function onPaste(event: ClipboardEvent) {
    const pasted = Array.from(event.clipboardData?.files ?? []);
    if (pasted.length === 0) return;
    event.preventDefault();
    let n = pending.list().filter((p) => p.isImage && p.status !== "error").length;
    for (const file of pasted) {
      const added = pending.add(file);
      if (!added.isImage) continue;
      n++;
      const start = box?.selectionStart ?? text().length;
      const end = box?.selectionEnd ?? start;
      const edit = insertPlaceholder(text(), start, end, `[image ${n}]`);
      setBoxText(edit.text, edit.caret);
    }
  }

  function onDragOver(event: DragEvent) {
    if (!hasFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
    setDragOver(true);
  }

  function onDragLeave(event: DragEvent) {
    const into = event.relatedTarget as Node | null;
    if (into && (event.currentTarget as Node).contains(into)) return;
    setDragOver(false);
  }

  function onDrop(event: DragEvent) {
    if (!hasFiles(event)) return;
    event.preventDefault();
    setDragOver(false);
    addFiles(Array.from(event.dataTransfer?.files ?? []));
  }

  return (
    <section
      class="composer"
      aria-label="Message composer"
      onDragOver={onDragOver}
      onDragEnter={onDragOver}
      onDragLeave={onDragLeave}
      onDrop={onDrop}
    >
      <Show when={error()}>
        <p class="composer-error" role="alert">
          {error()}
        </p>
      </Show>
      <Show when={popoverShown()}>
        <ReferencePopover
          items={items()}
          selected={selected()}
          onChoose={choose}
          onHover={setSelected}
        />
      </Show>
      <div class="composer-frame" classList={{ "composer-frame-drag": dragOver() }}>
        <Show when={props.replyTo}>
          {(target) => (
            <ReplyBar
              target={target()}
              projectId={props.projectId}
              colorOf={props.colorOf}
              onCancel={() => props.onReplyCancel()}
            />
          )}
        </Show>
        <PendingChips pending={pending} />
        <Show when={tags().length > 0 || pickerOpen()}>
          <TagRow
            tags={tags()}
            pickerOpen={pickerOpen()}
            onToggle={(tag) => setTags((all) => toggleTag(all, tag))}
            onClosePicker={() => setPickerOpen(false)}
          />
        </Show>
        <div class="composer-row">
          <button
            type="button"
            class="composer-icon-button"
            aria-label="Attach files"
            title="Attach files"
            onClick={() => chooser?.click()}
          >
            <Paperclip size={18} aria-hidden="true" />
          </button>
          <input
            ref={chooser}
            type="file"
            multiple
            hidden
            data-testid="composer-file-input"
            onChange={(e) => {
              addFiles(Array.from(e.currentTarget.files ?? []));
              e.currentTarget.value = "";
            }}
          />
          <button
            type="button"
            class="composer-icon-button"
            classList={{ "composer-icon-button-on": tags().length > 0 || pickerOpen() }}
            aria-label="Tag message"
            aria-pressed={pickerOpen()}
            title={TAG_TOOLTIP}
            onClick={() => setPickerOpen((open) => !open)}
          >
            <TagIcon size={18} aria-hidden="true" />
          </button>
          <textarea
            ref={box}
            class="composer-input"
            rows={1}
            placeholder={PLACEHOLDER}
            aria-label="Message"
            disabled={sending()}
            value={text()}
            onInput={onInput}
            onKeyDown={onKeyDown}
            onPaste={onPaste}
          />
          <button
            type="button"
            class="composer-send"
            disabled={!sendable()}
            onClick={() => void send()}
          >
            Send
          </button>
        </div>
      </div>
      <div class="composer-hint">
        <span>Enter send</span>
        <span>Shift+Enter newline</span>
        <span>/todo adds a task</span>
        <span>/clear resets the chat</span>
        <span>Ctrl+V pastes an image</span>
        <Show when={uploading()}>
          <span class="composer-hint-uploading">
            <Spinner size={10} /> uploading…
          </span>
        </Show>
      </div>
    </section>
  );
}
