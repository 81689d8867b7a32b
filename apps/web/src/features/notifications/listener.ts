// The in-app notification listener: decides, event by event, whether and how to announce what
// happened while the application is open.
import type { TovraEvent } from "../../core/events";
import type { Message, User } from "../../core/records";
import { isLocal } from "../../core/session";
import { type CategoryKey, categoryOn, notificationsEnabled } from "./prefs";

export interface Announcement {
  title: string;
  body: string;
  /** The in-app address a click opens, when the event names one. */
  target?: string;
}

const TEXT_LIMIT = 140;

/** The notification text: white space runs as one blank, cut to 140 units, or "(attachment)". */
export function notificationText(body: string): string {
  const text = body.replace(/\s+/g, " ").slice(0, TEXT_LIMIT);
  return text === "" ? "(attachment)" : text;
}

/**
 * What to announce for an event, or undefined. `isOn` reads a category (from storage unless a
 * test says otherwise); whether notifications are enabled at all is the caller's question.
 */
export function announcementFor(
  event: TovraEvent,
  user: Pick<User, "id" | "name"> | null | undefined,
  isOn: (key: CategoryKey) => boolean = categoryOn,
): Announcement | undefined {
  if (event.type === "todo.changed") {
    return isOn("todos") ? { title: "Tovra", body: "A todo list changed" } : undefined;
  }
  if (event.type === "review.created") {
    return isOn("reviews")
      ? {
          title: "Tovra",
          body: "An agent requested a work review",
          target: event.project_id ? `/app/p/${event.project_id}?tab=reviews` : undefined,
        }
      : undefined;
  }
  if (event.type !== "message.created" || !user) return undefined;
  const message = event.data?.message as Message | undefined;
  if (!message || typeof message !== "object" || !message.author) return undefined;
  if (message.author.id === user.id) return undefined;

  const mentioned = (message.mentions ?? []).some((m) => m.kind === "user" && m.id === user.id);
  const reply = message.parent?.author === user.name;
  if (message.silent && !mentioned) return undefined;

  const name = message.author.name;
  let title: string;
  if (mentioned && isOn("mentions")) title = `${name} mentioned you`;
  else if (reply && isOn("replies")) title = `${name} replied to you`;
  else if (!mentioned && !reply && message.author.kind === "agent" && isOn("agents")) {
    title = `${name} (agent)`;
  } else return undefined;

  const target = event.project_id
    ? `/app/p/${event.project_id}?msg=${encodeURIComponent(message.id)}`
    : undefined;
  return { title, body: notificationText(message.body ?? ""), target };
}

/**
 * Handles one event for the signed-in user: nothing unless notifications are on (read at every
 * event), then what `announcementFor` decides, shown through `show`.
 */
export function handleEvent(
  event: TovraEvent,
  user: Pick<User, "id" | "name"> | null | undefined,
  show: (title: string, body: string, target?: string) => unknown,
): void {
  if (!notificationsEnabled()) return;
  // Every change the local store announces is the user's own doing: nothing to tell them.
  if (isLocal()) return;
  const announcement = announcementFor(event, user);
  if (announcement) show(announcement.title, announcement.body, announcement.target);
}
