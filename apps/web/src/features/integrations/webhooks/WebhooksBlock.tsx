// The "Outbound webhooks" block of a project's settings: its subscriptions with their actions and
// deliveries, the event picker, subscribing an address or a hosted test listener, and the signing
// secret, which lives only in this block's memory and goes with it.
import { createSignal, For, onCleanup, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import { relativeTime } from "../../../core/display";
import type { Webhook, WebhookDelivery } from "../../../core/records";
import { serverUrl } from "../../../core/session";
import { errorText, FormError } from "../../../ui/errors";
import { Spinner } from "../../../ui/Spinner";
import { ConfirmDialog } from "../../messaging/conversation/ConfirmDialog";
import {
  ALL_EVENTS,
  DEFAULT_EVENTS,
  deliveryLine,
  eventGroups,
  initialAddress,
  toggleEvent,
  toggleGroup,
} from "./logic";
import "./webhooks.css";

const RELOAD_AFTER_TEST_MS = 800;

interface ListAnswer {
  webhooks: Webhook[];
  catalog: string[];
}

export function WebhooksBlock(props: { projectId: string }) {
  const [answer, setAnswer] = createSignal<ListAnswer>();
  // Bumped by every fetch, so each one rebuilds the cards (and closes open delivery lists).
  const [generation, setGeneration] = createSignal(0);
  const [address, setAddress] = createSignal(initialAddress(serverUrl(), window.location.origin));
  const [selection, setSelection] = createSignal<string[]>([...DEFAULT_EVENTS]);
  const [secret, setSecret] = createSignal<string>();
  const [creating, setCreating] = createSignal(false);
  const [error, setError] = createSignal("");
  let live = true;
  let reloadTimer: ReturnType<typeof setTimeout> | undefined;
  onCleanup(() => {
    live = false;
    clearTimeout(reloadTimer);
  });

  async function load(): Promise<void> {
    try {
      const next = await api.listWebhooks(props.projectId);
      if (!live) return;
      setAnswer(next);
      setGeneration((g) => g + 1);
    } catch {
      // The list keeps what it had.
    }
  }
  void load();

  async function create(url?: string): Promise<void> {
    if (creating() || selection().length === 0) return;
    setCreating(true);
    setError("");
    try {
      const made = await api.createWebhook(
        props.projectId,
        url === undefined
          ? { events: selection(), tovra_managed: true }
          : { url, events: selection() },
      );
      if (!live) return;
      setSecret(made.secret ?? "");
      if (url !== undefined) setAddress("");
      await load();
    } catch (failure) {
      if (live) setError(errorText(failure, "create failed"));
    } finally {
      if (live) setCreating(false);
    }
  }

  const groups = () => eventGroups(answer()?.catalog ?? []);
  const selected = (event: string) => selection().includes(event);
  const canSubscribe = () => !creating() && address().trim() !== "" && selection().length > 0;

  return (
    <section class="pset-section webhooks" aria-label="Outbound webhooks">
      <h3>Outbound webhooks</h3>
      <p class="muted">
        Agents and external services subscribe here. Tovra POSTs a signed JSON envelope
        (X-Tovra-Signature-256) for each matching event.
      </p>
      <Show when={secret() !== undefined}>
        <div class="webhook-secret" role="status">
          <span>Signing secret — shown once, store it now</span>
          <code class="webhook-secret-value">{secret()}</code>
        </div>
      </Show>

      <Show when={answer()} fallback={<Spinner />}>
        {(list) => (
          <Show
            when={list().webhooks.length > 0}
            fallback={<p class="muted">No subscriptions — add a URL and pick events below.</p>}
          >
            <Show when={generation()} keyed>
              {(_fetch) => (
                <ul class="webhook-list">
                  <For each={list().webhooks}>
                    {(hook) => (
                      <WebhookCard
                        hook={hook}
                        onChanged={load}
                        onTested={() => {
                          clearTimeout(reloadTimer);
                          reloadTimer = setTimeout(() => void load(), RELOAD_AFTER_TEST_MS);
                        }}
                      />
                    )}
                  </For>
                </ul>
              )}
            </Show>
          </Show>
        )}
      </Show>

      <h4 class="webhook-subhead">New subscription</h4>
      <Show when={answer()?.catalog}>
        <fieldset class="webhook-picker">
          <legend class="visually-hidden">Events</legend>
          <button
            type="button"
            class="webhook-chip"
            aria-pressed={selected(ALL_EVENTS)}
            title="Subscribe to every current and future event type"
            onClick={() => setSelection((s) => toggleEvent(s, ALL_EVENTS))}
          >
            * (all events)
          </button>
          <For each={groups()}>
            {(group) => (
              <div class="webhook-group">
                <button
                  type="button"
                  class="webhook-group-btn"
                  onClick={() => setSelection((s) => toggleGroup(s, group.events))}
                >
                  {group.name}.*
                </button>
                <For each={group.events}>
                  {(event) => (
                    <button
                      type="button"
                      class="webhook-chip"
                      aria-pressed={selected(event)}
                      onClick={() => setSelection((s) => toggleEvent(s, event))}
                    >
                      {event}
                    </button>
                  )}
                </For>
              </div>
            )}
          </For>
        </fieldset>
      </Show>
      <form
        class="webhook-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (canSubscribe()) void create(address().trim());
        }}
      >
        <input
          class="input"
          aria-label="Webhook address"
          placeholder="https://example.com/hooks/tovra"
          value={address()}
          onInput={(e) => setAddress(e.currentTarget.value)}
        />
        <button type="submit" class="btn btn-primary" disabled={!canSubscribe()}>
          {creating() ? "Creating…" : "Subscribe"}
        </button>
      </form>
      <p class="muted webhook-listener-line">
        Or{" "}
        <button
          type="button"
          class="link-btn"
          disabled={creating() || selection().length === 0}
          onClick={() => void create()}
        >
          create a Tovra-hosted test listener
        </button>{" "}
        — no URL needed; signed deliveries appear under Deliveries.
      </p>
      <FormError text={error()} />
    </section>
  );
}

function WebhookCard(props: { hook: Webhook; onChanged(): Promise<void>; onTested(): void }) {
  const [deliveriesOpen, setDeliveriesOpen] = createSignal(false);
  const [deliveries, setDeliveries] = createSignal<WebhookDelivery[]>();
  const [confirming, setConfirming] = createSignal(false);
  const [deleting, setDeleting] = createSignal(false);
  const [error, setError] = createSignal("");
  let live = true;
  onCleanup(() => {
    live = false;
  });

  async function openDeliveries(): Promise<void> {
    setDeliveriesOpen(true);
    setDeliveries(undefined);
    try {
      const answer = await api.webhookDeliveries(props.hook.id);
      if (live) setDeliveries(answer.deliveries);
    } catch {
      if (live) setDeliveries([]);
    }
  }

  async function act(run: () => Promise<unknown>, fallback: string, then: () => void) {
    setError("");
    try {
      await run();
      if (live) then();
    } catch (failure) {
      if (live) setError(errorText(failure, fallback));
    }
  }

  return (
    <li class="webhook-card">
      <div class="webhook-card-head">
        <span
          class={`webhook-dot ${props.hook.active ? "webhook-dot-on" : ""}`}
          aria-hidden="true"
        />
        <span class="visually-hidden">{props.hook.active ? "Active:" : "Disabled:"}</span>
        <span class="webhook-url">{props.hook.url}</span>
        <span class="muted webhook-hint">{props.hook.secret_hint}</span>
      </div>
      <div class="webhook-events">
        <For each={props.hook.events}>{(event) => <span class="tag">{event}</span>}</For>
      </div>
      <div class="webhook-actions">
        <button
          type="button"
          class="btn"
          onClick={() =>
            void act(
              () => api.testWebhook(props.hook.id),
              "test failed",
              () => {
                void openDeliveries();
                props.onTested();
              },
            )
          }
        >
          Send test
        </button>
        <button
          type="button"
          class="btn"
          onClick={() => (deliveriesOpen() ? setDeliveriesOpen(false) : void openDeliveries())}
        >
          {deliveriesOpen() ? "Hide deliveries" : "Deliveries"}
        </button>
        <button
          type="button"
          class="btn"
          onClick={() =>
            void act(
              () => api.updateWebhook(props.hook.id, { active: !props.hook.active }),
              "update failed",
              () => void props.onChanged(),
            )
          }
        >
          {props.hook.active ? "Disable" : "Enable"}
        </button>
        <button type="button" class="btn" onClick={() => setConfirming(true)}>
          Delete
        </button>
      </div>
      <FormError text={error()} />
      <Show when={deliveriesOpen()}>
        <Show when={deliveries()} fallback={<p class="muted">Loading…</p>}>
          {(list) => (
            <Show when={list().length > 0} fallback={<p class="muted">No deliveries yet</p>}>
              <ul class="webhook-deliveries" aria-label="Deliveries">
                <For each={list()}>
                  {(delivery) => (
                    <li class="webhook-delivery">
                      <span
                        class={`webhook-dot ${delivery.success ? "webhook-dot-on" : "webhook-dot-failed"}`}
                        aria-hidden="true"
                      />
                      <span class="visually-hidden">
                        {delivery.success ? "Delivered:" : "Failed:"}
                      </span>
                      <span class="webhook-delivery-type">{delivery.event_type}</span>
                      <span>{deliveryLine(delivery)}</span>
                      <span class="muted">{relativeTime(delivery.created_at)}</span>
                    </li>
                  )}
                </For>
              </ul>
            </Show>
          )}
        </Show>
      </Show>
      <Show when={confirming()}>
        <ConfirmDialog
          title="Delete webhook"
          text={`Delete the webhook for ${props.hook.url}? Deliveries stop immediately; history stays.`}
          confirmLabel="Delete"
          pendingLabel="Deleting…"
          pending={deleting()}
          onCancel={() => setConfirming(false)}
          onConfirm={async () => {
            setDeleting(true);
            await act(
              () => api.deleteWebhook(props.hook.id),
              "delete failed",
              () => void props.onChanged(),
            );
            if (live) {
              setDeleting(false);
              setConfirming(false);
            }
          }}
        />
      </Show>
    </li>
  );
}
