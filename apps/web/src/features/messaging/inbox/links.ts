// Where an inbox mention leads.
import type { InboxMention } from "../../../core/records";

/**
 * The issue page for a message of an issue's conversation; otherwise the project chat scrolled
 * to the message, or, inside a thread, to the message the thread hangs under.
 */
export function mentionTarget(
  mention: Pick<
    InboxMention,
    "id" | "project_id" | "issue_id" | "conversation_kind" | "parent_message_id"
  >,
): string {
  if (mention.issue_id) return `/app/p/${mention.project_id}/i/${mention.issue_id}`;
  const id =
    mention.conversation_kind === "thread" && mention.parent_message_id
      ? mention.parent_message_id
      : mention.id;
  return `/app/p/${mention.project_id}?msg=${encodeURIComponent(id)}`;
}
