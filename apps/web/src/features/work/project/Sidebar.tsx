import FolderGit2 from "lucide-solid/icons/folder-git-2";
import { createEffect, createMemo, For, type JSX, on, onCleanup, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import { useSession } from "../../../core/auth/session-context";
import { relativeTime } from "../../../core/display";
import { subscribe } from "../../../core/events";
import {
  type Issue,
  type Project,
  projectStatuses,
  resolveStatus,
  type WorkspaceMember,
} from "../../../core/records";
import { assetUrl } from "../../../core/session";
import { Avatar } from "../../../ui/Avatar";
import { repoLinksVersion } from "../../integrations/github/link-changes";
import { ProjectSearch } from "../../messaging/search/ProjectSearch";
import { openCount } from "../todos/rules";
import { SidebarTodos } from "../todos/SidebarTodos";
import { quietLoad } from "./load";
import {
  briefCountText,
  hasStatusEdge,
  openIssues,
  policyText,
  SIDEBAR_ISSUES,
  SIDEBAR_REVIEWS,
  safeHref,
} from "./sidebar-rules";
import { pendingCount, useProjectPage } from "./state";

/** The project sidebar, shown on wide screens once the project is known. */
export function ProjectSidebar(props: { project: Project }) {
  const state = useProjectPage();
  const session = useSession();
  const id = state.projectId;

  const issues = quietLoad(() => api.listIssues(id));
  const todos = quietLoad(() => api.listTodos(id));
  const repos = quietLoad(() => api.listProjectRepos(id));
  const agents = quietLoad(() => api.listProjectAgents(id));
  const members = quietLoad<{ members: WorkspaceMember[] }>(
    () => api.listWorkspaceMembers(props.project.workspace_id),
    false,
  );
  createEffect(
    on(
      () => props.project.workspace_id,
      () => void members.reload(),
    ),
  );

  createEffect(on(repoLinksVersion, () => void repos.reload(), { defer: true }));

  const unsubscribe = subscribe((event) => {
    if (event.project_id !== id) return;
    if (event.type.startsWith("issue.")) void issues.reload();
    if (event.type.startsWith("todo.")) void todos.reload();
    if (event.type.startsWith("brief.")) void state.briefs.reload();
  });
  onCleanup(unsubscribe);

  const open = createMemo(() =>
    openIssues(issues.value()?.issues ?? [], projectStatuses(props.project)),
  );
  const reviews = () => state.reviews.value()?.reviews ?? [];
  const briefCount = () => state.briefs.value()?.briefs.length ?? 0;
  const policy = () => props.project.brief_policy ?? state.briefs.value()?.policy;
  const memberList = () => members.value()?.members ?? [];
  const agentList = () => agents.value()?.agents ?? [];
  const openTodos = () => openCount(todos.value()?.todos ?? []);
  const repoList = () => repos.value()?.repos ?? [];

  return (
    <aside class="project-sidebar" aria-label="Project sidebar">
      <section class="ps-section" aria-label="Search this project">
        <ProjectSearch projectId={id} />
      </section>

      <Section title="Open issues" count={open().length}>
        <Show when={open().length > 0} fallback={<p class="ps-empty">Nothing open. Nice.</p>}>
          <ul class="ps-list">
            <For each={open().slice(0, SIDEBAR_ISSUES)}>
              {(issue) => <IssueCard issue={issue} project={props.project} />}
            </For>
          </ul>
        </Show>
        <button type="button" class="link-btn ps-more" onClick={() => state.setView("issues")}>
          All issues →
        </button>
      </Section>

      <Section title="Pending reviews" count={pendingCount(state)}>
        <Show when={reviews().length > 0} fallback={<p class="ps-empty">Queue is clear.</p>}>
          <ul class="ps-list">
            <For each={reviews().slice(0, SIDEBAR_REVIEWS)}>
              {(review) => (
                <li>
                  <button
                    type="button"
                    class="ps-card ps-review"
                    onClick={() => state.setView("reviews")}
                  >
                    <span class="ps-card-key mono">REV</span>
                    <span class="ps-card-title">{review.title}</span>
                    <span class="ps-card-meta">
                      {review.agent?.name || "agent"} · {relativeTime(review.created_at)}
                    </span>
                  </button>
                </li>
              )}
            </For>
          </ul>
        </Show>
        <button type="button" class="link-btn ps-more" onClick={() => state.setView("reviews")}>
          All reviews →
        </button>
      </Section>

      <Section title="Briefs" count={briefCount()}>
        <button type="button" class="ps-card" onClick={() => state.setBriefsOpen(true)}>
          <span class="ps-card-title">Visual explanations agents attach to work.</span>
          <span class="ps-card-meta">
            <Show
              when={!(state.briefs.loaded() && briefCount() === 0)}
              fallback="No briefs yet — ask your agent to “explain this change”."
            >
              {briefCountText(briefCount())} · {policyText(policy())}
            </Show>
          </span>
        </button>
      </Section>

      <Section title="Development">
        <Show
          when={repoList().length > 0}
          fallback={
            <button
              type="button"
              class="link-btn ps-more"
              onClick={() => state.setView("development")}
            >
              Link a GitHub repo →
            </button>
          }
        >
          <ul class="ps-list">
            <For each={repoList()}>
              {(repo) => (
                <li>
                  <a
                    class="ps-repo"
                    href={safeHref(repo.url)}
                    target="_blank"
                    rel="noopener noreferrer"
                  >
                    <FolderGit2 size={14} />
                    <span class="ps-repo-name">{repo.full_name}</span>
                    <span class="ps-card-meta mono">{repo.default_branch}</span>
                  </a>
                </li>
              )}
            </For>
          </ul>
          <button
            type="button"
            class="link-btn ps-more"
            onClick={() => state.setView("development")}
          >
            Commits &amp; PRs →
          </button>
        </Show>
      </Section>

      <Section title="Members" count={memberList().length}>
        <ul class="ps-people">
          <For each={memberList()}>
            {(member) => (
              <li class="ps-person">
                <Avatar name={member.user.name} src={assetUrl(member.user.avatar_url)} size={22} />
                <span class="ps-person-name">
                  {member.user.name}
                  {member.user.id === session.user()?.id ? " (you)" : ""}
                </span>
                <Show when={member.role !== "member"}>
                  <span class="tag">{member.role}</span>
                </Show>
              </li>
            )}
          </For>
        </ul>
      </Section>

      <Show when={agentList().length > 0}>
        <Section title="Agents" count={agentList().length}>
          <ul class="ps-people">
            <For each={agentList()}>
              {(agent) => (
                <li class="ps-person">
                  <Avatar name={agent.name} src={assetUrl(agent.avatar_url)} size={22} />
                  <span class="ps-person-name">{agent.name}</span>
                  <span class="tag">agent</span>
                </li>
              )}
            </For>
          </ul>
        </Section>
      </Show>

      <Section title="Todos" count={openTodos()}>
        <SidebarTodos projectId={id} todos={todos.value()?.todos ?? []} reload={todos.reload} />
      </Section>

      <Section title="Workspace">
        <button type="button" class="btn btn-block" onClick={() => state.setView("settings")}>
          Webhooks &amp; project settings
        </button>
      </Section>
    </aside>
  );
}

function Section(props: { title: string; count?: number; children: JSX.Element }) {
  return (
    <section class="ps-section" aria-label={props.title}>
      <h2 class="ps-heading">
        <span>{props.title}</span>
        <Show when={props.count !== undefined}>
          <span class="ps-count">{props.count}</span>
        </Show>
      </h2>
      {props.children}
    </section>
  );
}

function IssueCard(props: { issue: Issue; project: Project }) {
  const status = () => resolveStatus(props.issue.status, projectStatuses(props.project));
  return (
    <li>
      <a
        class="ps-card ps-issue"
        classList={{ edged: hasStatusEdge(props.issue.status) }}
        style={{ "border-left-color": hasStatusEdge(props.issue.status) ? status().color : "" }}
        href={`/app/p/${props.project.id}/i/${props.issue.id}`}
      >
        <span class="ps-card-key mono">
          {props.project.key}-{props.issue.number}
        </span>
        <span class="ps-card-title">{props.issue.title}</span>
        <span class="ps-card-meta">
          <span class="dot" style={{ background: status().color }} title={status().label} />
          <Show when={props.issue.assignee}>{(a) => <span>{a().name}</span>}</Show>
          <span>{relativeTime(props.issue.created_at)}</span>
        </span>
      </a>
    </li>
  );
}
