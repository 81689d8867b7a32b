// The rules of the outbound webhooks block that need no screen: the event selection and its
// groups, the wording of a delivery, and where the address field starts.
import type { WebhookDelivery } from "../../../core/records";

export const ALL_EVENTS = "*";

export const DEFAULT_EVENTS: readonly string[] = [
  "message.created",
  "issue.created",
  "issue.updated",
  "todo.created",
  "todo.updated",
  "review.created",
  "review.responded",
  "attachment.created",
];

export interface EventGroup {
  name: string;
  events: string[];
}

/** The catalog grouped by the part before the first ".", groups and names in catalog order. */
export function eventGroups(catalog: readonly string[]): EventGroup[] {
  const groups: EventGroup[] = [];
  for (const event of catalog) {
    const name = event.split(".")[0] ?? event;
    let group = groups.find((g) => g.name === name);
    if (!group) {
      group = { name, events: [] };
      groups.push(group);
    }
    group.events.push(event);
  }
  return groups;
}

/** Removes a selected name, appends one that is not. */
export function toggleEvent(selection: readonly string[], event: string): string[] {
  return selection.includes(event) ? selection.filter((e) => e !== event) : [...selection, event];
}

/** Adds every name of the group unless all are selected; then removes them all. */
export function toggleGroup(selection: readonly string[], events: readonly string[]): string[] {
  if (events.every((e) => selection.includes(e))) {
    return selection.filter((e) => !events.includes(e));
  }
  return [...selection, ...events.filter((e) => !selection.includes(e))];
}

/** "<status> · <n> attempt(s) · <duration>ms", with "—" for no status code. */
export function deliveryLine(delivery: WebhookDelivery): string {
  const status = delivery.status_code ?? "—";
  const attempts = `${delivery.attempts} ${delivery.attempts === 1 ? "attempt" : "attempts"}`;
  return `${status} · ${attempts} · ${delivery.duration_ms}ms`;
}

/** The server address, or the page's own origin without one, followed by "/". */
export function initialAddress(serverUrl: string, origin: string): string {
  return `${serverUrl || origin}/`;
}
