// The briefs window of a project: its policy, the create form and the list, newest first. A
// brief opens in its own window above this one.
import X from "lucide-solid/icons/x";
import { createSignal, For, onCleanup, onMount, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import { subscribe } from "../../../core/events";
import type { Brief, BriefPolicy } from "../../../core/records";
import { isLocal } from "../../../core/session";
import { BriefWindow } from "./BriefWindow";
import { Layer } from "./Layer";
import { briefsIntro, effectivePolicy } from "./policy";
import { StatusPill } from "./StatusPill";
import "./briefs.css";

export function BriefsWindow(props: {
  projectId: string;
  /** The project's own policy, shown until the list answers with its own. */
  policy?: BriefPolicy | null;
  onClose(): void;
  /** After this window changed a brief, so other views of the list can follow. */
  onChanged?(): void;
}) {
  const [policy, setPolicy] = createSignal(effectivePolicy(props.policy));
  const [briefs, setBriefs] = createSignal<Brief[]>([]);
  const [loaded, setLoaded] = createSignal(false);
  const [open, setOpen] = createSignal<Brief>();
  let latest = 0;

  async function load(): Promise<void> {
    const mine = ++latest;
    try {
      const answer = await api.listBriefs(props.projectId);
      if (mine !== latest) return;
      setBriefs(answer.briefs.map((b) => ({ ...b })));
      setPolicy(effectivePolicy(answer.policy));
      setLoaded(true);
    } catch {
      // The list keeps what it had.
    }
  }
  void load();

  function changed(): void {
    void load();
    props.onChanged?.();
  }

  onCleanup(
    subscribe((event) => {
      if (event.project_id === props.projectId && event.type.startsWith("brief.")) void load();
    }),
  );

  const [creating, setCreating] = createSignal(false);
  return (
    <>
      <Layer
        label="Briefs"
        level={1}
        class="briefs-list-window"
        onBackdrop={props.onClose}
        onEscape={props.onClose}
      >
        <header class="brief-head">
          <div class="brief-head-text">
            <h2>Briefs</h2>
            <p class="brief-muted">{briefsIntro(policy())}</p>
          </div>
          <button
            type="button"
            class="btn btn-primary"
            disabled={policy() === "never"}
            onClick={() => setCreating(true)}
          >
            New brief
          </button>
          <button
            type="button"
            class="icon-btn"
            aria-label="Close"
            title="Close"
            onClick={props.onClose}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        <div class="brief-body">
          <Show when={isLocal()}>
            <p class="brief-note">
              Local mode — canvases you draw stay on this device until you sync to a server; agents
              only post briefs server-side.
            </p>
          </Show>
          <Show when={creating()}>
            <CreateForm
              projectId={props.projectId}
              onDone={(brief) => {
                setCreating(false);
                if (!brief) return;
                changed();
                setOpen({ ...brief });
              }}
            />
          </Show>
          <Show when={loaded() && briefs().length === 0 && !creating()}>
            <p class="brief-empty">
              No briefs yet. Ask your agent to "explain this change" and it can post a diagram here.
            </p>
          </Show>
          <ul class="brief-list">
            <For each={briefs()}>
              {(brief) => (
                <li>
                  <button type="button" class="brief-row" onClick={() => setOpen({ ...brief })}>
                    <span class="brief-row-title">{brief.title}</span>
                    <Show when={brief.issue_id}>
                      <span class="brief-tag">issue</span>
                    </Show>
                    <StatusPill status={brief.status} />
                    <span class="brief-muted brief-row-author">{brief.author_name}</span>
                  </button>
                </li>
              )}
            </For>
          </ul>
        </div>
      </Layer>
      <Show when={open()} keyed>
        {(brief) => (
          <BriefWindow
            brief={brief}
            onClose={() => setOpen(undefined)}
            onEscape={props.onClose}
            onChanged={(next) => {
              setOpen(next);
              changed();
            }}
          />
        )}
      </Show>
    </>
  );
}

function CreateForm(props: { projectId: string; onDone(brief?: Brief): void }) {
  const [title, setTitle] = createSignal("");
  const [summary, setSummary] = createSignal("");
  let running = false;
  let titleField!: HTMLInputElement;
  onMount(() => titleField.focus());

  async function create(event: SubmitEvent): Promise<void> {
    event.preventDefault();
    const trimmed = title().trim();
    if (!trimmed || running) return;
    running = true;
    try {
      const brief = await api.createBrief(props.projectId, {
        title: trimmed,
        summary: summary(),
        scene: {},
      });
      props.onDone(brief);
    } catch {
      // A failed create closes the form without a word.
      props.onDone();
    } finally {
      running = false;
    }
  }

  return (
    <form class="brief-create" onSubmit={create}>
      <input
        ref={titleField}
        class="input"
        aria-label="Brief title — what does this explain?"
        placeholder="Brief title — what does this explain?"
        value={title()}
        onInput={(e) => setTitle(e.currentTarget.value)}
      />
      <textarea
        class="input"
        aria-label="Summary (markdown)"
        placeholder="Summary (markdown)"
        rows={3}
        value={summary()}
        onInput={(e) => setSummary(e.currentTarget.value)}
      />
      <div class="brief-actions">
        <button type="button" class="btn" onClick={() => props.onDone()}>
          Cancel
        </button>
        <button type="submit" class="btn btn-primary">
          Create
        </button>
      </div>
    </form>
  );
}
