import ChevronDown from "lucide-solid/icons/chevron-down";
import { createSignal, For, onCleanup, onMount, Show } from "solid-js";
import { relativeTime } from "../core/display";
import type { RepoLink } from "../core/records";
import { useDismiss } from "./dismiss";
import "./repo-picker.css";

/** A repository as the pickers see it; the server adds when it was last pushed to. */
export type PickableRepo = RepoLink & { pushed_at?: string | null };

/** Newest push first (no push time last); a filter matches full name or description, any case. */
export function visibleRepos(repos: readonly PickableRepo[], filter: string): PickableRepo[] {
  const needle = filter.trim().toLowerCase();
  const matches = needle
    ? repos.filter(
        (r) =>
          r.full_name.toLowerCase().includes(needle) ||
          (r.description ?? "").toLowerCase().includes(needle),
      )
    : [...repos];
  return matches.sort((a, b) => {
    if (!a.pushed_at) return b.pushed_at ? 1 : 0;
    if (!b.pushed_at) return -1;
    return a.pushed_at < b.pushed_at ? 1 : a.pushed_at > b.pushed_at ? -1 : 0;
  });
}

function OwnerAvatar(props: { repo: PickableRepo }) {
  return (
    <Show
      when={props.repo.owner_avatar}
      fallback={<span class="repo-owner">{props.repo.owner.slice(0, 2)}</span>}
    >
      {(src) => <img class="repo-owner" src={src()} alt="" />}
    </Show>
  );
}

export function RepoPicker(props: {
  repos: readonly PickableRepo[];
  /** The chosen repository's full name. */
  value?: string;
  placeholder?: string;
  onPick: (repo: PickableRepo) => void;
}) {
  const [open, setOpen] = createSignal(false);
  const [filter, setFilter] = createSignal("");
  let root: HTMLDivElement | undefined;
  const chosen = () => props.repos.find((r) => r.full_name === props.value);

  const onPointerDown = (event: PointerEvent) => {
    if (open() && root && !root.contains(event.target as Node)) setOpen(false);
  };
  onMount(() => document.addEventListener("pointerdown", onPointerDown, true));
  onCleanup(() => document.removeEventListener("pointerdown", onPointerDown, true));

  // Escape closes the dropdown only, not the form around the picker.
  useDismiss(() => setOpen(false), open);

  function pick(repo: PickableRepo) {
    props.onPick(repo);
    setOpen(false);
  }

  return (
    <div ref={root} class="repo-picker">
      <button
        type="button"
        class="repo-picker-button"
        aria-haspopup="listbox"
        aria-expanded={open()}
        onClick={() => {
          setFilter("");
          setOpen((o) => !o);
        }}
      >
        <Show
          when={chosen()}
          fallback={<span class="muted">{props.placeholder ?? "Pick a repository…"}</span>}
        >
          {(repo) => (
            <>
              <OwnerAvatar repo={repo()} />
              <span class="repo-name">{repo().full_name}</span>
              <Show when={repo().private}>
                <span class="tag">private</span>
              </Show>
            </>
          )}
        </Show>
        <ChevronDown size={14} class="repo-chevron" />
      </button>
      <Show when={open()}>
        <div class="repo-dropdown">
          <input
            class="input"
            type="text"
            aria-label="Search repositories"
            placeholder="Search repositories…"
            value={filter()}
            onInput={(e) => setFilter(e.currentTarget.value)}
            ref={(el) => queueMicrotask(() => el.focus())}
          />
          <div class="repo-list" role="listbox" aria-label="Repositories">
            <For
              each={visibleRepos(props.repos, filter())}
              fallback={<p class="repo-empty">No repositories match.</p>}
            >
              {(repo) => (
                <button
                  type="button"
                  class="repo-row"
                  role="option"
                  aria-selected={repo.full_name === props.value}
                  onClick={() => pick(repo)}
                >
                  <OwnerAvatar repo={repo} />
                  <span class="repo-text">
                    <span class="repo-name">
                      {repo.full_name}
                      <Show when={repo.private}>
                        <span class="tag">private</span>
                      </Show>
                    </span>
                    <Show when={repo.description}>
                      <span class="repo-description">{repo.description}</span>
                    </Show>
                  </span>
                  <span class="repo-time">{relativeTime(repo.pushed_at)}</span>
                </button>
              )}
            </For>
          </div>
        </div>
      </Show>
    </div>
  );
}
