// The edit box that takes the place of a message body while its author edits it: the text, files
// added while editing, and the save rules.
import Paperclip from "lucide-solid/icons/paperclip";
import { createSignal, onCleanup, onMount, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import type { Message } from "../../../core/records";
import { useDismiss } from "../../../ui/dismiss";
import { errorText } from "../../../ui/errors";
import { Spinner } from "../../../ui/Spinner";
import { PendingChips } from "../composer/PendingChips";
import { createPendingAttachments } from "../composer/pending";
import { editErrorText, editStep } from "./rules";

/** The edit box grows with its text up to this height. */
export const EDIT_BOX_MAX_PX = 320;

export function EditBox(props: {
  message: Message;
  projectId: string;
  onSaved(message: Message): void;
  onCancel(): void;
}) {
  const [text, setText] = createSignal(props.message.body);
  const [error, setError] = createSignal<string>();
  const [saving, setSaving] = createSignal(false);
  // Only the size limit applies here, and a failed upload shows its own message.
  const pending = createPendingAttachments(() => props.projectId, {
    limitCount: false,
    errorText: (failure) => errorText(failure, "Upload failed"),
  });
  let box: HTMLTextAreaElement | undefined;
  let chooser: HTMLInputElement | undefined;
  let alive = true;

  function addFiles(chosen: FileList | null) {
    for (const file of Array.from(chosen ?? [])) pending.add(file);
    if (chooser) chooser.value = "";
  }

  async function save() {
    if (saving()) return;
    const step = editStep({
      text: text(),
      oldBody: props.message.body,
      readyIds: pending.readyIds(),
      uploading: pending.list().some((p) => p.status === "uploading"),
    });
    if (step.kind === "close") return props.onCancel();
    if (step.kind === "wait") return setError(step.error);
    setSaving(true);
    setError(undefined);
    try {
      const saved = await api.editMessage(props.message.id, step.body, step.attachmentIds);
      if (!alive) return;
      pending.clear();
      props.onSaved(saved);
    } catch (failure) {
      if (alive) setError(editErrorText(failure));
    } finally {
      if (alive) setSaving(false);
    }
  }

  function grow() {
    if (!box) return;
    box.style.height = "auto";
    box.style.height = `${Math.min(box.scrollHeight, EDIT_BOX_MAX_PX)}px`;
  }

  function onKeyDown(event: KeyboardEvent) {
    if (event.key === "Enter" && !event.shiftKey && !event.isComposing) {
      event.preventDefault();
      void save();
    }
  }

  // Escape cancels from anywhere in the window, unless something opened later takes it.
  useDismiss(() => props.onCancel());

  onMount(() => {
    if (box) {
      box.focus();
      const end = box.value.length;
      box.setSelectionRange(end, end);
      grow();
    }
  });
  onCleanup(() => {
    alive = false;
    pending.clear();
  });

  return (
    <div class="edit-box">
      <textarea
        ref={box}
        class="edit-box-text"
        aria-label="Edit message"
        value={text()}
        disabled={saving()}
        style={{ "max-height": `${EDIT_BOX_MAX_PX}px` }}
        onInput={(e) => {
          setText(e.currentTarget.value);
          grow();
        }}
        onKeyDown={onKeyDown}
      />
      <PendingChips pending={pending} />
      <div class="edit-box-foot">
        <button
          type="button"
          class="icon-btn"
          title="Attach an image or file"
          aria-label="Attach an image or file"
          onClick={() => chooser?.click()}
        >
          <Paperclip size={15} />
        </button>
        <input
          ref={chooser}
          type="file"
          multiple
          hidden
          onChange={(e) => addFiles(e.currentTarget.files)}
        />
        <span class="edit-box-hint">Esc to cancel · Enter to save</span>
        <Show when={saving()}>
          <Spinner size={12} />
        </Show>
      </div>
      <Show when={error()}>
        <p class="form-error edit-box-error" role="alert">
          {error()}
        </p>
      </Show>
    </div>
  );
}
