// The decisions of the message actions as plain functions: whose message it is, what the toolbar
// offers, what saving an edit does, and the texts of failed actions.
import { isApiClientError } from "../../../core/api/error";
import { plainPreview } from "../../../core/preview";
import type { Message } from "../../../core/records";
import { errorText } from "../../../ui/errors";

/** Tooltip of the lock mark that replaces "Edit" once an agent has read the message. */
export const LOCKED_TITLE = "Seen by an agent - editing and deletion locked";

/** A message is the user's own when a signed-in user wrote it (agents never count). */
/** What a screen reader hears when a message arrives: the author and one line of its text. */
export function arrivalText(message: Pick<Message, "author" | "body">): string {
  return `${message.author.name}: ${plainPreview(message.body) || "(attachment)"}`;
}

export function isOwn(message: Pick<Message, "author">, userId: string | undefined): boolean {
  return !!userId && message.author.kind === "user" && message.author.id === userId;
}

/** The author's profile page, or undefined for an author without id. */
export function profilePath(author: Message["author"]): string | undefined {
  if (!author.id) return undefined;
  return author.kind === "agent" ? `/app/ag/${author.id}` : `/app/u/${author.id}`;
}

export type ToolbarItem =
  | "react"
  | "reply"
  | "pin"
  | "unpin"
  | "copy-link"
  | "forward"
  | "copy-id"
  | "thread"
  | "edit"
  | "locked"
  | "convert"
  | "delete";

export interface ToolbarInput {
  own: boolean;
  agentRead: boolean;
  /** Shift is held, or the toolbar was opened by a tap. */
  extended: boolean;
  pinned?: boolean;
  /** The view has thread features (it is not inside a thread). */
  threads?: boolean;
  hasThread?: boolean;
}

/** The toolbar's buttons from left to right ("react" stands for the quick reactions). */
export function toolbarItems(input: ToolbarInput): ToolbarItem[] {
  const items: ToolbarItem[] = ["react", "reply"];
  if (input.extended) items.push(input.pinned ? "unpin" : "pin", "copy-link", "forward", "copy-id");
  if (input.threads && !input.hasThread) items.push("thread");
  if (input.own) items.push(input.agentRead ? "locked" : "edit");
  items.push("convert");
  if (input.own && !input.agentRead) items.push("delete");
  return items;
}

export type EditStep =
  | { kind: "close" }
  | { kind: "wait"; error: string }
  | { kind: "save"; body: string; attachmentIds: string[] };

export interface EditInput {
  text: string;
  oldBody: string;
  /** Ids of the uploaded files of the edit box, in order. */
  readyIds: readonly string[];
  uploading: boolean;
}

/** What "save" does with the edit box as it is. */
export function editStep(input: EditInput): EditStep {
  const body = input.text.trim();
  if (body === "") return { kind: "close" };
  if (body === input.oldBody.trim() && input.readyIds.length === 0) return { kind: "close" };
  if (input.uploading) return { kind: "wait", error: "Wait for uploads to finish" };
  return { kind: "save", body, attachmentIds: [...input.readyIds] };
}

function statusOf(error: unknown): number | undefined {
  return isApiClientError(error) ? error.status : undefined;
}

export function editErrorText(error: unknown): string {
  if (statusOf(error) === 409)
    return "An agent has read this message - it can no longer be edited.";
  return errorText(error, "Could not edit");
}

export function deleteErrorText(error: unknown): string {
  if (statusOf(error) === 409) {
    return "An agent has read this message - it can no longer be deleted.";
  }
  return errorText(error, "Could not delete");
}

export function clearErrorText(error: unknown): string {
  if (statusOf(error) === 403) return "Only workspace owners and admins can clear the chat.";
  return errorText(error, "Could not clear the chat");
}

/** Whether a tap at `target` may toggle the toolbar (not on links, buttons, fields or code). */
export function tapTogglesToolbar(target: Element | null): boolean {
  return !target?.closest("a, button, input, textarea, select, pre, [contenteditable='true']");
}

/** The address "Copy link" copies: server (or this page's origin), path, and the message id. */
export function messageLink(base: string, pathname: string, messageId: string): string {
  return `${base}${pathname}?msg=${encodeURIComponent(messageId)}`;
}
