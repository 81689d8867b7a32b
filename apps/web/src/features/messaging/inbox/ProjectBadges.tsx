import { Show } from "solid-js";
import { badgeText, reviewCounts, reviewsTooltip, unreadCounts } from "./unread";
import "./inbox.css";

/** The badges after a project's name in the sidebar: pending reviews (amber), then unread. */
export function ProjectBadges(props: { projectId: string }) {
  const reviews = () => reviewCounts()[props.projectId] ?? 0;
  const unread = () => badgeText(unreadCounts()[props.projectId]);
  return (
    <>
      <Show when={reviews() > 0}>
        <span class="count-badge count-badge-reviews" title={reviewsTooltip(reviews())}>
          {badgeText(reviews())}
        </span>
      </Show>
      <Show when={unread()}>
        <span class="count-badge count-badge-unread" title={`${unread()} unread`}>
          {unread()}
        </span>
      </Show>
    </>
  );
}
