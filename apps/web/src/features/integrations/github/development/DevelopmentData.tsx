// The development data of the linked repositories: per repository its open issues, open pull
// requests and recent commits on the default branch, as the server last fetched them.
import CircleDot from "lucide-solid/icons/circle-dot";
import FolderGit2 from "lucide-solid/icons/folder-git-2";
import GitPullRequest from "lucide-solid/icons/git-pull-request";
import { For, type JSX, Show } from "solid-js";
import { relativeTime } from "../../../../core/display";
import { safeHref } from "../../../work/project/sidebar-rules";
import { shortSha } from "../activity/rules";

export interface DevelopmentIssue {
  title: string;
  number: number;
  url: string;
  updated_at: string;
}

export interface DevelopmentPull {
  title: string;
  draft?: boolean;
  head: string;
  base: string;
  url: string;
}

export interface DevelopmentCommit {
  sha: string;
  message: string;
  author: string;
  date: string;
  url: string;
}

export interface DevelopmentEntry {
  repo: string;
  error?: string;
  issues?: DevelopmentIssue[];
  prs?: DevelopmentPull[];
  commits?: DevelopmentCommit[];
}

export interface Development {
  fetched_at: string;
  repos: DevelopmentEntry[];
}

function Outside(props: { url: string; children: JSX.Element }) {
  return (
    <a href={safeHref(props.url)} target="_blank" rel="noopener noreferrer">
      {props.children}
    </a>
  );
}

function Section<T>(props: {
  title: string;
  items: readonly T[];
  empty: string;
  children: (item: T) => JSX.Element;
}) {
  return (
    <section class="dev-section" aria-label={props.title}>
      <h4>{props.title}</h4>
      <Show when={props.items.length > 0} fallback={<p class="muted">{props.empty}</p>}>
        <ul class="dev-rows">
          <For each={props.items}>{(item) => <li>{props.children(item)}</li>}</For>
        </ul>
      </Show>
    </section>
  );
}

function RepoActivity(props: { entry: DevelopmentEntry }) {
  const issues = () => props.entry.issues ?? [];
  const prs = () => props.entry.prs ?? [];
  const commits = () => props.entry.commits ?? [];
  return (
    <article class="dev-activity" aria-label={props.entry.repo}>
      <h3 class="dev-activity-head">
        <FolderGit2 size={15} aria-hidden="true" />
        {props.entry.repo}
      </h3>
      <Show when={props.entry.error}>
        <p class="form-error">{props.entry.error}</p>
      </Show>
      <Section title={`Open issues (${issues().length})`} items={issues()} empty="None open">
        {(issue) => (
          <>
            <CircleDot size={14} class="dev-open" aria-hidden="true" />
            <Outside url={issue.url}>{issue.title}</Outside>
            <span class="muted mono">#{issue.number}</span>
            <span class="muted dev-when">{relativeTime(issue.updated_at)}</span>
          </>
        )}
      </Section>
      <Section title={`Pull requests (${prs().length})`} items={prs()} empty="None open">
        {(pull) => (
          <>
            <GitPullRequest size={14} class="dev-open" aria-hidden="true" />
            <Outside url={pull.url}>{pull.title}</Outside>
            <Show when={pull.draft}>
              <span class="dev-chip">draft</span>
            </Show>
            <span class="muted mono dev-when">
              {pull.head} → {pull.base}
            </span>
          </>
        )}
      </Section>
      <Section title="Recent commits" items={commits()} empty="No commits">
        {(commit) => (
          <>
            <span class="mono dev-sha">{shortSha(commit.sha)}</span>
            <Outside url={commit.url}>{commit.message}</Outside>
            <span class="muted">{commit.author}</span>
            <span class="muted dev-when">{relativeTime(commit.date)}</span>
          </>
        )}
      </Section>
    </article>
  );
}

export function DevelopmentData(props: { data: Development }) {
  return (
    <div class="dev-data">
      <p class="muted dev-fetched">Fetched {relativeTime(props.data.fetched_at)} — cached 60s</p>
      <For each={props.data.repos}>{(entry) => <RepoActivity entry={entry} />}</For>
    </div>
  );
}
