import { useNavigate } from "@solidjs/router";
import CircleDot from "lucide-solid/icons/circle-dot";
import ClipboardCheck from "lucide-solid/icons/clipboard-check";
import GitCommitHorizontal from "lucide-solid/icons/git-commit-horizontal";
import GitPullRequest from "lucide-solid/icons/git-pull-request";
import Settings from "lucide-solid/icons/settings";
import Shapes from "lucide-solid/icons/shapes";
import SquareKanban from "lucide-solid/icons/square-kanban";
import { createUniqueId, type JSX, Show } from "solid-js";
import { assetUrl } from "../../../core/session";
import { useProjectPage } from "./state";
import type { PanelView } from "./views";

/** The project's dot, icon, name and description, and the rail of view buttons. */
export function ProjectHeader() {
  const state = useProjectPage();
  const navigate = useNavigate();

  return (
    <header class="project-header">
      <Show
        when={state.project()}
        fallback={
          <Show when={state.notFound()}>
            <button type="button" class="btn" onClick={() => navigate("/app")}>
              Project not found — back home
            </button>
          </Show>
        }
      >
        {(project) => (
          <div class="project-identity">
            <span class="dot" style={{ background: project().color || "var(--accent)" }} />
            <Show when={project().icon_url}>
              {(url) => <img class="project-header-icon" src={assetUrl(url())} alt="" />}
            </Show>
            <h1 class="ph-name">{project().name}</h1>
            <Show when={project().description}>
              <p class="ph-description">{project().description}</p>
            </Show>
          </div>
        )}
      </Show>
      <nav class="project-rail" aria-label="Project views">
        <RailButton
          label="Board"
          hint="Kanban of this project's issues — opens a full-page view."
          icon={<SquareKanban size={18} />}
          onClick={() => navigate(`/app/p/${state.projectId}/board`)}
        />
        <ViewButton
          view="issues"
          label="Issues"
          hint="Local Tovra issues plus mirrored GitHub issues. Pull requests sit under their own icon."
          icon={<CircleDot size={18} />}
        />
        <ViewButton
          view="pulls"
          label="Pull requests"
          hint="PRs mirrored from the linked GitHub repository — open and closed."
          icon={<GitPullRequest size={18} />}
        />
        <ViewButton
          view="commits"
          label="Commits"
          hint="Recent commits on the linked repository's default branch."
          icon={<GitCommitHorizontal size={18} />}
        />
        <RailButton
          label="Visual briefs"
          hint="Diagrams and visual explanations agents attach to their work."
          icon={<Shapes size={18} />}
          pressed={state.briefsOpen()}
          onClick={() => state.setBriefsOpen(!state.briefsOpen())}
        />
        <ViewButton
          view="reviews"
          label="Reviews"
          hint="Agent work waiting for your approval — the review queue."
          icon={<ClipboardCheck size={18} />}
        />
        <ViewButton
          view="settings"
          label="Project settings"
          hint="Issue lanes, linked folder, brief policy, repositories and webhooks."
          icon={<Settings size={18} />}
        />
      </nav>
    </header>
  );
}

function ViewButton(props: { view: PanelView; label: string; hint: string; icon: JSX.Element }) {
  const state = useProjectPage();
  return (
    <RailButton
      label={props.label}
      hint={props.hint}
      icon={props.icon}
      pressed={state.view() === props.view}
      onClick={() => state.toggleView(props.view)}
    />
  );
}

/** An icon button with a tooltip naming it and a one-line hint. */
function RailButton(props: {
  label: string;
  hint: string;
  icon: JSX.Element;
  pressed?: boolean;
  onClick: () => void;
}) {
  const tipId = createUniqueId();
  return (
    <span class="rail-item">
      <button
        type="button"
        class="icon-btn rail-btn"
        aria-label={props.label}
        aria-describedby={tipId}
        aria-pressed={props.pressed === undefined ? undefined : props.pressed}
        onClick={() => props.onClick()}
      >
        {props.icon}
      </button>
      <span class="rail-tip" id={tipId} role="tooltip">
        <strong>{props.label}</strong>
        <span>{props.hint}</span>
      </span>
    </span>
  );
}
