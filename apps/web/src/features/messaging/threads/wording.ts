// The texts of threads, pins and conversions as plain functions, shared by the chips, lists,
// panel and dialogs.

import { relativeTime } from "../../../core/display";
import { plainPreview } from "../../../core/preview";
import type { Mention, Message, ThreadView } from "../../../core/records";

/** The quick reactions of the message toolbar, in order. */
export const QUICK_REACTIONS = ["👀", "✅", "❤️", "🎉"] as const;

export const THREAD_TITLE_MAX = 120;
export const ISSUE_TITLE_MAX = 200;
const PROPOSED_TITLE_LENGTH = 60;
const PINNED_PREVIEW_LENGTH = 80;

/** "1 reply", else "<n> replies" (zero included). */
export function replyCountText(count: number): string {
  return `${count} ${count === 1 ? "reply" : "replies"}`;
}

export function threadTitle(title: string | null | undefined): string {
  return title || "Thread";
}

/** The first `length` characters, counting an emoji as one so that none is cut in half. */
export function cut(text: string, length: number): string {
  const chars = Array.from(text);
  return chars.length <= length ? text : chars.slice(0, length).join("");
}

/** The mention that makes a message a thread announcement, if it carries one. */
export function threadMention(message: Pick<Message, "mentions">): Mention | undefined {
  return message.mentions?.find((m) => m.kind === "thread" && !!m.id);
}

/** A pinned message's line in the pinned list. */
export function pinnedPreview(message: Pick<Message, "body">): string {
  return cut(plainPreview(message.body ?? ""), PINNED_PREVIEW_LENGTH) || "(attachment)";
}

/** The title proposed when a message becomes an issue; empty for a message without text. */
export function proposedIssueTitle(message: Pick<Message, "body">): string {
  return cut(plainPreview(message.body ?? ""), PROPOSED_TITLE_LENGTH);
}

/** The time a threads-list row shows: the last reply's, or the thread's start without one. */
export function threadActivity(thread: ThreadView, now?: Date): string {
  return relativeTime(thread.last_reply_at || thread.created_at, now);
}

/** " · <author>: <preview>" after a threads-list row's count, when the parent has a preview. */
export function parentSuffix(thread: Pick<ThreadView, "parent">): string {
  const preview = thread.parent?.preview;
  return preview ? ` · ${thread.parent.author}: ${preview}` : "";
}

/**
 * The base of copied links: the server address, or this page's origin when there is none. In
 * local mode the messages live only on this device, so a server address kept from an earlier
 * connection would name a server that has never seen them; the page's own origin is used then.
 */
export function linkBase(local: boolean, server: string, origin: string): string {
  return !local && server ? server : origin;
}
