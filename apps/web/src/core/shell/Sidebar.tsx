import { useLocation } from "@solidjs/router";
import Inbox from "lucide-solid/icons/inbox";
import Plus from "lucide-solid/icons/plus";
import Settings from "lucide-solid/icons/settings";
import { createSignal, For, type JSX, onCleanup, Show } from "solid-js";
import { ProjectBadges } from "../../features/messaging/inbox/ProjectBadges";
import { startUnreadRefresh } from "../../features/messaging/inbox/unread";
import { useSession } from "../auth/session-context";
import { initials } from "../display";
import type { Project, Workspace } from "../records";
import { assetUrl, isLocal } from "../session";
import { NewProjectForm } from "./NewProjectForm";
import { closeNav, isActivePath } from "./nav";
import { OtherConnections } from "./OtherConnections";
import { useProjects } from "./projects-context";
import { VersionLine } from "./VersionLine";

/** A navigation link: highlighted while active, and closing the narrow-screen sidebar. */
export function NavLink(props: {
  href: string;
  class?: string;
  title?: string;
  children: JSX.Element;
}) {
  const location = useLocation();
  const active = () => isActivePath(location.pathname, props.href);
  return (
    <a
      href={props.href}
      class={`nav-link ${props.class ?? ""}`}
      classList={{ active: active() }}
      aria-current={active() ? "page" : undefined}
      title={props.title}
      onClick={closeNav}
    >
      {props.children}
    </a>
  );
}

/** The session's workspaces, each with its projects in list order; empty groups are left out. */
export function groupProjects(
  workspaces: readonly Workspace[],
  projects: readonly Project[],
): { workspace: Workspace; projects: Project[] }[] {
  return workspaces
    .map((workspace) => ({
      workspace,
      projects: projects.filter((p) => p.workspace_id === workspace.id),
    }))
    .filter((group) => group.projects.length > 0);
}

export function Sidebar() {
  const session = useSession();
  const projects = useProjects();
  const [formOpen, setFormOpen] = createSignal(false);
  const workspace = () => session.workspaces()[0];
  const groups = () => groupProjects(session.workspaces(), projects.projects());
  onCleanup(startUnreadRefresh());

  return (
    <nav class="sidebar" aria-label="Main">
      <Show when={workspace()}>
        {(ws) => (
          <div class="sidebar-workspace">
            <Show when={assetUrl(ws().avatar_url)}>
              {(src) => <img class="workspace-avatar" src={src()} alt="" />}
            </Show>
            <span class="workspace-name">{ws().name}</span>
            <Show when={isLocal()}>
              <span class="tag">local</span>
            </Show>
          </div>
        )}
      </Show>

      <div class="sidebar-section">
        <NavLink href="/app/inbox">
          <Inbox size={16} />
          <span>Inbox</span>
        </NavLink>
      </div>

      <div class="sidebar-heading">
        <span>Projects</span>
        <button
          type="button"
          class="icon-btn icon-btn-sm"
          aria-label="New project"
          title="New project"
          aria-expanded={formOpen()}
          onClick={() => setFormOpen((open) => !open)}
        >
          <Plus size={15} />
        </button>
      </div>
      <Show when={formOpen()}>
        <NewProjectForm onClose={() => setFormOpen(false)} />
      </Show>

      <div class="sidebar-projects">
        <For each={groups()}>
          {(group) => (
            <div class="project-group">
              <Show when={session.workspaces().length > 1}>
                <div class="project-group-name">{group.workspace.name}</div>
              </Show>
              <For each={group.projects}>{(project) => <ProjectRow project={project} />}</For>
            </div>
          )}
        </For>
        <Show when={projects.projects().length === 0 && !projects.loading()}>
          <p class="sidebar-empty">No projects yet</p>
        </Show>
        <OtherConnections />
      </div>

      <div class="sidebar-foot">
        <VersionLine />
        <NavLink href="/app/settings">
          <Settings size={16} />
          <span>Settings</span>
        </NavLink>
      </div>
    </nav>
  );
}

function ProjectRow(props: { project: Project }) {
  const icon = () => assetUrl(props.project.icon_url);
  return (
    <NavLink href={`/app/p/${props.project.id}`} class="project-row" title={props.project.name}>
      <span class="dot" style={{ background: props.project.color || "var(--accent)" }} />
      <Show
        when={icon()}
        fallback={<span class="project-initials">{initials(props.project.name)}</span>}
      >
        {(src) => <img class="project-icon" src={src()} alt="" />}
      </Show>
      <span class="project-name">{props.project.name}</span>
      <ProjectBadges projectId={props.project.id} />
    </NavLink>
  );
}
