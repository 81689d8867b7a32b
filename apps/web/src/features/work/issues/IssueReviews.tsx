// The issue page's "Agent reviews" section: the reviews an agent filed for this issue, each a
// link to the project's review queue.
import { A } from "@solidjs/router";
import { For, Show } from "solid-js";
import { relativeTime } from "../../../core/display";
import type { Review } from "../../../core/records";

const STATUS_TEXT: Record<string, string> = {
  pending: "Pending",
  approved: "Approved",
  changes_requested: "Changes requested",
  superseded: "Superseded",
};

export function IssueReviews(props: { projectId: string; reviews: readonly Review[] }) {
  return (
    <Show when={props.reviews.length > 0}>
      <section class="issue-section" aria-label="Agent reviews">
        <h2 class="issue-section-title">Agent reviews ({props.reviews.length})</h2>
        <ul class="issue-reviews">
          <For each={props.reviews}>
            {(review) => (
              <li>
                <A class="issue-review" href={`/app/p/${props.projectId}?tab=reviews`}>
                  <span class="tag" data-status={review.status ?? "pending"}>
                    {STATUS_TEXT[review.status ?? "pending"] ?? review.status}
                  </span>
                  <span class="issue-review-title">{review.title}</span>
                  <span class="muted">
                    {review.agent?.name} · {relativeTime(review.created_at)}
                  </span>
                </A>
              </li>
            )}
          </For>
        </ul>
      </section>
    </Show>
  );
}
