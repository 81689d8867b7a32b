import { For, Show } from "solid-js";
import { relativeTime } from "../../../core/display";
import type { IssueActivity } from "../../../core/records";
import { activityActor, activityText } from "./activity";

/** The full local date and time of an ISO time, for tooltips. */
export function localDateTime(time: string): string {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleString();
}

export function ActivityList(props: { entries: readonly IssueActivity[] }) {
  return (
    <Show when={props.entries.length > 0} fallback={<p class="muted">No activity yet</p>}>
      <ol class="issue-activity">
        <For each={props.entries}>
          {(entry) => (
            <li>
              <strong>{activityActor(entry)}</strong> {activityText(entry)}{" "}
              <time
                class="muted"
                datetime={entry.created_at}
                title={localDateTime(entry.created_at)}
              >
                {relativeTime(entry.created_at)}
              </time>
            </li>
          )}
        </For>
      </ol>
    </Show>
  );
}
