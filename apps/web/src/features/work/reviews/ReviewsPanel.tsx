// The project's reviews: the pending count, the status chips and a card per review. Reloads when
// a review of this project is created or answered.
import { createSignal, For, Match, onCleanup, Show, Switch } from "solid-js";
import { api } from "../../../core/api/facade";
import { subscribe } from "../../../core/events";
import type { Review } from "../../../core/records";
import { LoadingIndicator } from "../../../ui/Spinner";
import { ReviewCard } from "./ReviewCard";
import { emptyText, FILTER_CHIPS } from "./wording";
import "./reviews.css";

export function ReviewsPanel(props: { projectId: string }) {
  const [status, setStatus] = createSignal("");
  const [answer, setAnswer] = createSignal<{ reviews: Review[]; pending: number }>();
  const [failed, setFailed] = createSignal(false);
  let latest = 0;

  const load = async () => {
    const call = ++latest;
    try {
      const result = await api.listReviews(props.projectId, status() || undefined);
      if (call !== latest) return;
      setAnswer({ reviews: result?.reviews ?? [], pending: result?.pending ?? 0 });
      setFailed(false);
    } catch {
      // A background load: keep what was shown; with nothing yet, show the empty state.
      if (call !== latest) return;
      if (!answer()) setFailed(true);
    }
  };

  const choose = (next: string) => {
    if (next === status()) return;
    setStatus(next);
    void load();
  };

  void load();
  onCleanup(
    subscribe((event) => {
      if (
        (event.type === "review.created" || event.type === "review.responded") &&
        event.project_id === props.projectId
      ) {
        void load();
      }
    }),
  );

  const reviews = () => answer()?.reviews ?? [];

  return (
    <div class="reviews-panel">
      <div class="reviews-intro">
        <h3>
          Agent reviews
          <Show when={(answer()?.pending ?? 0) > 0}>
            <span class="reviews-pending">{answer()?.pending} awaiting</span>
          </Show>
        </h3>
        <p>Agents submit these after finishing work via MCP</p>
      </div>
      <fieldset class="reviews-chips" aria-label="Filter by status">
        <For each={FILTER_CHIPS}>
          {(chip) => (
            <button
              type="button"
              class="review-chip"
              aria-pressed={status() === chip.status}
              onClick={() => choose(chip.status)}
            >
              {chip.label}
            </button>
          )}
        </For>
      </fieldset>
      <Switch>
        <Match when={!answer() && !failed()}>
          <LoadingIndicator />
        </Match>
        <Match when={reviews().length === 0}>
          <div class="reviews-empty">
            <p class="reviews-empty-title">{emptyText(status()).title}</p>
            <Show when={emptyText(status()).note}>
              {(note) => <p class="reviews-empty-note">{note()}</p>}
            </Show>
          </div>
        </Match>
        <Match when={true}>
          <div class="reviews-list">
            <For each={reviews()}>
              {(review) => <ReviewCard review={review} onResponded={() => void load()} />}
            </For>
          </div>
        </Match>
      </Switch>
    </div>
  );
}
