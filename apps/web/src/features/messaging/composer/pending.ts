// Pending attachments: files that upload as soon as they are added, so that sending only passes
// their ids. Used by the composer and by the conversation view's edit box.

import { createStore } from "solid-js/store";
import { api } from "../../../core/api/facade";
import { randomId } from "../../../core/ids";
import {
  MAX_ATTACHMENT_BYTES,
  refusalFor,
  TOO_LARGE_TEXT,
  type UploadStatus,
  uploadErrorText,
} from "./logic";

export interface PendingAttachment {
  localId: string;
  file: File;
  /** An in-memory URL of the file for images, released when the chip goes. */
  previewUrl?: string;
  status: UploadStatus;
  error?: string;
  attachmentId?: string;
  isImage: boolean;
}

export interface PendingOptions {
  /** Whether the count limit applies (the composer) or only the size limit (the edit box). */
  limitCount?: boolean;
  /** The text of a failed upload; the composer's rule by default. */
  errorText?: (error: unknown) => string;
}

function isImageFile(file: File): boolean {
  return (file.type ?? "").startsWith("image/");
}

export function createPendingAttachments(projectId: () => string, options: PendingOptions = {}) {
  const limitCount = options.limitCount ?? true;
  const errorText = options.errorText ?? uploadErrorText;
  // A store, so that a chip keeps its element while its status changes.
  const [items, setItems] = createStore<PendingAttachment[]>([]);
  const list = (): readonly PendingAttachment[] => items;
  const setList = (next: (all: PendingAttachment[]) => PendingAttachment[]) => setItems(next);

  const update = (localId: string, patch: Partial<PendingAttachment>) =>
    setItems((p) => p.localId === localId, patch);

  const release = (p: PendingAttachment) => {
    if (p.previewUrl) URL.revokeObjectURL(p.previewUrl);
  };

  /** Adds one file: refused at once, or uploading from now on. */
  function add(file: File): PendingAttachment {
    const localId = randomId();
    const isImage = isImageFile(file);
    const refusal = limitCount
      ? refusalFor(file.size, list())
      : file.size > MAX_ATTACHMENT_BYTES
        ? TOO_LARGE_TEXT
        : undefined;
    if (refusal) {
      const entry: PendingAttachment = { localId, file, status: "error", error: refusal, isImage };
      setList((all) => [...all, entry]);
      return entry;
    }
    const entry: PendingAttachment = { localId, file, status: "uploading", isImage };
    if (isImage) entry.previewUrl = URL.createObjectURL(file);
    setList((all) => [...all, entry]);
    api.uploadAttachment(projectId(), file).then(
      (attachment) => update(localId, { status: "ready", attachmentId: attachment.id }),
      (error: unknown) => update(localId, { status: "error", error: errorText(error) }),
    );
    return entry;
  }

  /** Drops one chip; a file already uploaded stays on the server, attached to nothing. */
  function remove(localId: string) {
    const gone = list().find((p) => p.localId === localId);
    if (gone) release(gone);
    setList((all) => all.filter((p) => p.localId !== localId));
  }

  /** The attachment ids of the ready chips, in order. */
  function readyIds(): string[] {
    return list()
      .filter((p) => p.status === "ready" && p.attachmentId)
      .map((p) => p.attachmentId as string);
  }

  /** Drops the chips whose attachments were sent. */
  function removeSent(ids: readonly string[]) {
    const sent = new Set(ids);
    const isSent = (p: PendingAttachment) => !!p.attachmentId && sent.has(p.attachmentId);
    for (const p of list()) if (isSent(p)) release(p);
    setList((all) => all.filter((p) => !isSent(p)));
  }

  /** Drops every chip (the view goes away, or an edit ends). */
  function clear() {
    for (const p of list()) release(p);
    setItems([]);
  }

  return { list, add, remove, readyIds, removeSent, clear };
}

export type PendingAttachments = ReturnType<typeof createPendingAttachments>;
