// What the conversation view hands to its composer. The view owns the message list and the clear
// dialog; the composer owns its text, attachments, tags and reference popover.
import type { Message } from "../../../core/records";

export interface ComposerProps {
  conversationId: string;
  projectId: string;
  /** The view's tag filter; an empty string when none. */
  tagFilter: string;
  /** The reply target set by the message toolbar's "Reply", or null. */
  replyTo: Message | null;
  /** Clears the reply target (after sending, "Cancel reply", Escape). */
  onReplyCancel(): void;
  /** Appends a sent message to the list unless a message with its id is there. */
  onSent(message: Message): void;
  /** Runs the view's read marking. */
  onRead(): void;
  /** Opens the clear dialog; fresh for "/new". */
  onClearCommand(fresh: boolean): void;
  /** The colour an author's name is drawn in (the view's name colour map); hashed when absent. */
  colorOf?(name: string): string;
  /** Receives a function that focuses the text box (the toolbar's "Reply" uses it). */
  ref?(api: { focus(): void }): void;
}
