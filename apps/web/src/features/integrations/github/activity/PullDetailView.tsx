// One pull request: its state, branches and counts, the body, then its checks, commits and
// changed files, with a way back to the list.
import ArrowLeft from "lucide-solid/icons/arrow-left";
import ExternalLink from "lucide-solid/icons/external-link";
import { createResource, For, Match, Show, Switch } from "solid-js";
import { api } from "../../../../core/api/facade";
import { relativeTime } from "../../../../core/display";
import { errorText } from "../../../../ui/errors";
import { LoadingIndicator } from "../../../../ui/Spinner";
import { RenderedText } from "../../../messaging/render/RenderedText";
import { safeHref } from "../../../work/project/sidebar-rules";
import type { Commit, PullDetail, PullRef } from "./model";
import {
  changeCounts,
  checkMark,
  checkState,
  fileTone,
  labelName,
  mergeability,
  pullChip,
  shortSha,
} from "./rules";

export function PullDetailView(props: { projectId: string; pull: PullRef; onBack(): void }) {
  const [detail] = createResource(
    () => ({ ...props.pull }),
    async ({ repo, number }) =>
      (await api.pullDetail(props.projectId, repo, number)) as unknown as PullDetail,
  );
  const url = () => safeHref(detail.state === "ready" ? detail()?.pull?.url : undefined);

  return (
    <div class="activity pull-detail">
      <div class="pull-detail-bar">
        <button
          ref={(back) => queueMicrotask(() => back.focus())}
          type="button"
          class="btn"
          onClick={() => props.onBack()}
        >
          <ArrowLeft size={14} aria-hidden="true" />
          Back to pull requests
        </button>
        <span class="mono">
          {props.pull.repo}#{props.pull.number}
        </span>
        <span class="shell-gap" />
        <Show when={url()}>
          {(href) => (
            <a class="pull-detail-out" href={href()} target="_blank" rel="noopener noreferrer">
              Open on GitHub
              <ExternalLink size={12} aria-hidden="true" />
            </a>
          )}
        </Show>
      </div>
      <Switch>
        <Match when={detail.error}>
          <p class="activity-error">{errorText(detail.error, "Could not load the pull request")}</p>
        </Match>
        <Match when={detail.state === "ready" && detail()}>
          {(answer) => <DetailBody projectId={props.projectId} detail={answer()} />}
        </Match>
        <Match when={true}>
          <LoadingIndicator />
        </Match>
      </Switch>
    </div>
  );
}

function DetailBody(props: { projectId: string; detail: PullDetail }) {
  const pull = () => props.detail.pull;
  const chip = () => pullChip(pull());
  const merge = () => mergeability(pull().mergeable);
  const labels = () => (pull().labels ?? []).map(labelName).filter(Boolean);
  const checks = () => props.detail.checks ?? [];
  const commits = () => props.detail.commits ?? [];
  const files = () => props.detail.files ?? [];

  return (
    <>
      <header class="pull-head">
        <h3 class="pull-title">
          {pull().title}
          <span class={`pull-chip tone-${chip().tone}`}>{chip().text}</span>
        </h3>
        <p class="pull-line muted">
          {pull().repo?.full_name}#{pull().number} · {pull().author} · {pull().head} → {pull().base}{" "}
          · opened {relativeTime(pull().created_at)}
        </p>
        <p class="pull-line">
          <span class="tone-ok">+{pull().additions}</span>{" "}
          <span class="tone-danger">−{pull().deletions}</span>{" "}
          <span class="muted">{changeCounts(pull().changed_files, pull().commit_count)}</span>
          <Show when={merge()}>
            {(m) => <span class={`pull-merge tone-${m().tone}`}>{m().text}</span>}
          </Show>
          <For each={labels()}>{(label) => <span class="pull-label">{label}</span>}</For>
        </p>
      </header>
      <Show when={(pull().body ?? "").trim() !== ""}>
        <RenderedText class="pull-body" text={pull().body ?? ""} projectId={props.projectId} />
      </Show>
      <Show when={checks().length > 0}>
        <section class="activity-group" aria-label="Checks">
          <h3 class="activity-heading">Checks</h3>
          <ul class="activity-rows">
            <For each={checks()}>
              {(check) => {
                const mark = checkMark(check);
                const href = safeHref(check.url);
                return (
                  <li class="check-row">
                    <span class={`check-mark tone-${mark.tone}`} aria-hidden="true">
                      {mark.mark}
                    </span>
                    <span class="check-name">{check.name}</span>
                    <span class="muted">{checkState(check)}</span>
                    <Show when={href}>
                      <a href={href} target="_blank" rel="noopener noreferrer">
                        {check.name} details
                      </a>
                    </Show>
                  </li>
                );
              }}
            </For>
          </ul>
        </section>
      </Show>
      <Show when={commits().length > 0}>
        <section class="activity-group" aria-label="Commits">
          <h3 class="activity-heading">Commits</h3>
          <ul class="activity-rows">
            <For each={commits()}>{(commit) => <PullCommitRow commit={commit} />}</For>
          </ul>
        </section>
      </Show>
      <Show when={files().length > 0}>
        <section class="activity-group" aria-label="Changed files">
          <h3 class="activity-heading">Changed files</h3>
          <ul class="activity-rows">
            <For each={files()}>
              {(file) => (
                <li class="file-row">
                  <span class={`file-status tone-${fileTone(file.status)}`}>{file.status}</span>
                  <span class="file-name mono">{file.filename}</span>
                  <span class="tone-ok">+{file.additions}</span>
                  <span class="tone-danger">−{file.deletions}</span>
                </li>
              )}
            </For>
          </ul>
        </section>
      </Show>
    </>
  );
}

/** A commit line: the short id linking to the commit, its message, who and when. */
export function CommitLink(props: { commit: Commit }) {
  const href = () => safeHref(props.commit.url);
  return (
    <Show
      when={href()}
      fallback={<span class="commit-sha mono">{shortSha(props.commit.sha)}</span>}
    >
      {(link) => (
        <a class="commit-sha mono" href={link()} target="_blank" rel="noopener noreferrer">
          {shortSha(props.commit.sha)}
        </a>
      )}
    </Show>
  );
}

function PullCommitRow(props: { commit: Commit }) {
  return (
    <li class="commit-row">
      <CommitLink commit={props.commit} />
      <span class="commit-message">{props.commit.message}</span>
      <span class="commit-meta muted">
        {props.commit.author} · {relativeTime(props.commit.date)}
      </span>
    </li>
  );
}
