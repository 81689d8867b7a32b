// The project's mirrored pull requests: a summary, the open ones, then the closed and merged
// ones; a row opens the pull request's detail in place of the list. The rows are the project's
// issues that mirror a pull request, so they follow the issue events like the issue list does.
import FolderGit2 from "lucide-solid/icons/folder-git-2";
import GitPullRequest from "lucide-solid/icons/git-pull-request";
import { createEffect, createSignal, For, Match, on, onCleanup, Show, Switch } from "solid-js";
import { api } from "../../../../core/api/facade";
import { subscribe } from "../../../../core/events";
import type { Issue, RepoLink } from "../../../../core/records";
import { LoadingIndicator } from "../../../../ui/Spinner";
import { repoLinksVersion } from "../link-changes";
import type { PullRef } from "./model";
import { PullDetailView } from "./PullDetailView";
import { capitalised, rowTone, splitPulls } from "./rules";
import "./activity.css";

export const NO_REPOSITORIES = "No repositories linked — link one under GitHub.";

const SUMMARY_HINT =
  "Pull requests\nMirrored from GitHub via the repo link. Counts reflect GitHub's real state — merge or close on GitHub and the row moves on the next sync.";

export function PullsView(props: { projectId: string }) {
  const [opened, setOpened] = createSignal<PullRef>();
  // The row the detail was opened from takes the focus back, for the keyboard's sake.
  const [returnTo, setReturnTo] = createSignal<PullRef>();
  return (
    <Show
      when={opened()}
      fallback={
        <PullList
          projectId={props.projectId}
          returnTo={returnTo()}
          onOpen={(pull) => {
            setReturnTo(pull);
            setOpened(pull);
          }}
        />
      }
      keyed
    >
      {(pull) => (
        <PullDetailView
          projectId={props.projectId}
          pull={pull}
          onBack={() => setOpened(undefined)}
        />
      )}
    </Show>
  );
}

interface RowActions {
  returnTo?: PullRef;
  onOpen(pull: PullRef): void;
}

function PullList(props: { projectId: string } & RowActions) {
  const [issues, setIssues] = createSignal<Issue[]>();
  const [failed, setFailed] = createSignal(false);
  // Undefined until asked; a failed list stays null, which hides no pull request.
  const [repos, setRepos] = createSignal<RepoLink[] | null>();
  let latest = 0;

  async function loadIssues() {
    const mine = ++latest;
    try {
      const answer = await api.listIssues(props.projectId);
      if (mine !== latest) return;
      setIssues([...(answer?.issues ?? [])]);
      setFailed(false);
    } catch {
      if (mine === latest && !issues()) setFailed(true);
    }
  }

  let latestRepos = 0;
  async function loadRepos() {
    const mine = ++latestRepos;
    try {
      const answer = await api.listProjectRepos(props.projectId);
      if (mine === latestRepos) setRepos([...(answer?.repos ?? [])]);
    } catch {
      if (mine !== latestRepos) return;
      // Without the list the pull requests still show; only the "none linked" text needs it.
      setRepos(null);
    }
  }

  void loadIssues();
  createEffect(on(repoLinksVersion, () => void loadRepos()));
  onCleanup(
    subscribe((event) => {
      if (event.project_id === props.projectId && event.type.startsWith("issue.")) {
        void loadIssues();
      }
    }),
  );

  const pulls = () => splitPulls(issues() ?? []);

  return (
    <div class="activity">
      <Switch>
        <Match when={failed()}>
          <p class="muted">Couldn't load pull requests.</p>
        </Match>
        <Match when={!issues() || repos() === undefined}>
          <LoadingIndicator />
        </Match>
        <Match when={repos()?.length === 0}>
          <p class="muted">{NO_REPOSITORIES}</p>
        </Match>
        <Match when={pulls().open.length + pulls().closed.length === 0}>
          <p class="muted">
            No pull requests mirrored yet — run the GitHub import under Development.
          </p>
        </Match>
        <Match when={true}>
          <p class="activity-summary" title={SUMMARY_HINT}>
            <GitPullRequest size={14} aria-hidden="true" />
            {pulls().open.length} open · {pulls().closed.length} closed
          </p>
          <PullGroup label="Open" issues={pulls().open} actions={props} />
          <PullGroup label="Closed & merged" issues={pulls().closed} actions={props} />
        </Match>
      </Switch>
    </div>
  );
}

function PullGroup(props: { label: string; issues: Issue[]; actions: RowActions }) {
  return (
    <Show when={props.issues.length > 0}>
      <section class="activity-group" aria-label={props.label}>
        <h3 class="activity-heading">{props.label}</h3>
        <ul class="activity-rows">
          <For each={props.issues}>
            {(issue) => <PullRow issue={issue} actions={props.actions} />}
          </For>
        </ul>
      </section>
    </Show>
  );
}

function PullRow(props: { issue: Issue; actions: RowActions }) {
  const mirror = () => props.issue.github;
  const state = () => mirror()?.state ?? "";
  const returning = () => {
    const back = props.actions.returnTo;
    return back?.repo === mirror()?.repo && back?.number === mirror()?.number;
  };
  return (
    <li>
      <button
        ref={(row) => {
          if (returning()) queueMicrotask(() => row.focus());
        }}
        type="button"
        class="pull-row"
        onClick={() => {
          const m = mirror();
          if (m) props.actions.onOpen({ repo: m.repo, number: m.number });
        }}
      >
        <span class={`pull-mark tone-${rowTone(state())}`} aria-hidden="true">
          <GitPullRequest size={12} />
        </span>
        <span class="pull-row-title">{props.issue.title}</span>
        <span class="pull-row-ref muted">
          <FolderGit2 size={12} aria-hidden="true" />
          {mirror()?.repo}#{mirror()?.number}
        </span>
        <span class={`pull-row-state tone-${rowTone(state())}`}>{capitalised(state())}</span>
      </button>
    </li>
  );
}
