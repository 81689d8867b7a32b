// The inbox: reviews awaiting the user's verdict, then the messages that mention them.
import { createSignal, For, Match, onCleanup, Show, Switch } from "solid-js";
import { api } from "../../../core/api/facade";
import { relativeTime } from "../../../core/display";
import { subscribe } from "../../../core/events";
import { plainPreview } from "../../../core/preview";
import type { InboxMention, Review } from "../../../core/records";
import { assetUrl } from "../../../core/session";
import { Avatar } from "../../../ui/Avatar";
import { LoadingIndicator } from "../../../ui/Spinner";
import { mentionTarget } from "./links";
import "./inbox.css";

type Mentions =
  { state: "loading" } | { state: "failed" } | { state: "ready"; list: InboxMention[] };

export function InboxPage() {
  const [reviews, setReviews] = createSignal<Review[]>([]);
  const [mentions, setMentions] = createSignal<Mentions>({ state: "loading" });

  const loadReviews = async () => {
    try {
      setReviews((await api.myReviews())?.reviews ?? []);
    } catch {
      setReviews([]);
    }
  };
  const loadMentions = async () => {
    try {
      setMentions({ state: "ready", list: (await api.mentions())?.mentions ?? [] });
    } catch {
      setMentions({ state: "failed" });
    }
  };

  void loadReviews();
  void loadMentions();
  onCleanup(
    subscribe((event) => {
      if (event.type === "review.created" || event.type === "review.responded") {
        void loadReviews();
      } else if (event.type === "message.created") {
        void loadMentions();
      }
    }),
  );

  const list = () => {
    const current = mentions();
    return current.state === "ready" ? current.list : [];
  };

  const follow = (mention: InboxMention) => {
    if (mention.is_read) return;
    api.markMessageRead(mention.id).then(
      () => void loadMentions(),
      () => {
        // The row stays unread.
      },
    );
  };

  return (
    <section class="inbox-page">
      <header class="inbox-head">
        <h1>Inbox</h1>
        <p>Reviews awaiting you, mentions and unread activity across your workspaces</p>
      </header>

      <Show when={reviews().length > 0}>
        <section class="inbox-part" aria-labelledby="inbox-reviews">
          <h2 id="inbox-reviews">
            Awaiting your verdict <span class="inbox-count">{reviews().length}</span>
          </h2>
          <ul class="inbox-list">
            <For each={reviews()}>{(review) => <ReviewRow review={review} />}</For>
          </ul>
        </section>
      </Show>

      <section class="inbox-part" aria-labelledby="inbox-mentions">
        <h2 id="inbox-mentions">Mentions</h2>
        <Switch>
          <Match when={mentions().state === "loading"}>
            <LoadingIndicator />
          </Match>
          <Match when={mentions().state === "failed"}>
            <p class="inbox-note">Could not load inbox</p>
          </Match>
          <Match when={mentions().state === "ready"}>
            <Show
              when={list().length > 0}
              fallback={
                <p class="inbox-note">No mentions yet — someone will say your name eventually</p>
              }
            >
              <ul class="inbox-list">
                <For each={list()}>
                  {(mention) => <MentionRow mention={mention} onFollow={follow} />}
                </For>
              </ul>
            </Show>
          </Match>
        </Switch>
      </section>
    </section>
  );
}

function ReviewRow(props: { review: Review }) {
  const r = () => props.review;
  return (
    <li>
      <a class="inbox-row" href={`/app/p/${r().project_id}?tab=reviews`}>
        <Avatar name={r().agent?.name ?? ""} src={assetUrl(r().agent?.avatar_url)} size={32} />
        <span class="inbox-row-text">
          <span class="inbox-row-top">
            <span class="inbox-row-title">{r().title}</span>
            <span class="inbox-time">{relativeTime(r().created_at)}</span>
          </span>
          <span class="inbox-row-line">
            {r().agent?.name} · {r().project_name} {r().project_key}
          </span>
        </span>
      </a>
    </li>
  );
}

function MentionRow(props: { mention: InboxMention; onFollow: (m: InboxMention) => void }) {
  const m = () => props.mention;
  return (
    <li>
      <a
        class="inbox-row"
        classList={{ "inbox-row-read": m().is_read }}
        href={mentionTarget(m())}
        onClick={() => props.onFollow(m())}
      >
        <Avatar name={m().author?.name ?? ""} src={m().author?.avatar || undefined} size={32} />
        <span class="inbox-row-text">
          <span class="inbox-row-top">
            <span class="inbox-row-title">{m().author?.name}</span>
            <Show when={m().author?.kind === "agent"}>
              <span class="tag">agent</span>
            </Show>
            <Show when={m().conversation_kind === "thread"}>
              <span class="tag">thread</span>
            </Show>
            <span class="inbox-time">{relativeTime(m().created_at)}</span>
            <Show when={!m().is_read}>
              <span class="inbox-unread-dot" role="img" aria-label="Unread" />
            </Show>
          </span>
          <span class="inbox-row-line inbox-preview">{plainPreview(m().body ?? "")}</span>
        </span>
      </a>
    </li>
  );
}
