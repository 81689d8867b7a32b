// Copying a message's link or id: the address a link points at, and how long "Copied" shows.
import { isLocal, serverUrl } from "../../../core/session";
import { messageLink } from "../conversation/rules";
import { linkBase } from "./wording";

/** How long a copy button shows its check mark and "Copied". */
export const COPIED_MS = 1_500;

/** The link to a message on the page shown now. */
export function currentMessageAddress(messageId: string): string {
  const base = linkBase(isLocal(), serverUrl(), window.location.origin);
  return messageLink(base, window.location.pathname, messageId);
}
