// How an issue's activity entries read.
import { DEFAULT_STATUSES, type IssueActivity, resolveStatus } from "../../../core/records";

function given(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

/** The text after the actor's name, by the entry's kind. */
export function activityText(entry: Pick<IssueActivity, "kind" | "payload">): string {
  const payload = entry.payload ?? {};
  const from = given(payload.from);
  const to = given(payload.to);
  const field = given(payload.field);
  switch (entry.kind) {
    case "created":
      return "created the issue";
    case "status_changed":
      // Statuses are named as the default set names them, whatever the project's own set.
      return from && to
        ? `changed status ${resolveStatus(from, DEFAULT_STATUSES).label} → ${resolveStatus(to, DEFAULT_STATUSES).label}`
        : "changed status";
    case "field_changed":
      if (field && (from || to))
        return `changed ${field} from ${from ?? "none"} to ${to ?? "none"}`;
      return field ? `changed ${field}` : "updated fields";
    case "commented":
      return "commented";
    case "from_message":
      return "converted from a message";
    case "imported":
      return "imported it from GitHub";
    case "pushed":
      return "pushed it to GitHub";
    default:
      return entry.kind.replaceAll("_", " ");
  }
}

/** Who did it: the actor's name, or "Someone". */
export function activityActor(entry: Pick<IssueActivity, "actor">): string {
  return given(entry.actor?.name) ?? "Someone";
}
