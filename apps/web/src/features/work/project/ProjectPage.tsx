// The project page at /app/p/:projectId: header with the rail, the project chat, the sidebar on
// wide screens, and the side panel that hosts the project's views.
import { Navigate, useParams, useSearchParams } from "@solidjs/router";
import { lazy, Show } from "solid-js";
import { ProjectChat } from "../../messaging/conversation/ProjectChat";
import { ProjectHeader } from "./Header";
import { mediaMatches } from "./load";
import { ProjectSidebar } from "./Sidebar";
import { SidePanel } from "./SidePanel";
import { createProjectPageState, ProjectPageProvider } from "./state";
import { wantsBoard } from "./views";
import "./project.css";

const WIDE_SCREEN = "(min-width: 1024px)";

// The briefs windows load with their first opening, apart from the main bundle.
const BriefsWindow = lazy(() =>
  import("../briefs/BriefsWindow").then((module) => ({ default: module.BriefsWindow })),
);

export function ProjectPage() {
  const params = useParams<{ projectId: string }>();
  const [search] = useSearchParams();
  return (
    <Show
      when={!wantsBoard(search)}
      fallback={<Navigate href={`/app/p/${params.projectId}/board`} />}
    >
      <Show when={params.projectId} keyed>
        {(projectId) => <ProjectScreen projectId={projectId} />}
      </Show>
    </Show>
  );
}

function ProjectScreen(props: { projectId: string }) {
  const state = createProjectPageState(props.projectId);
  const wide = mediaMatches(WIDE_SCREEN);
  return (
    <ProjectPageProvider value={state}>
      <div class="project-page">
        <ProjectHeader />
        <div class="project-body">
          <div class="project-middle">
            <Show when={!state.notFound()}>
              <ProjectChat projectId={props.projectId} />
            </Show>
          </div>
          <Show when={wide() && state.project()}>
            {(project) => <ProjectSidebar project={project()} />}
          </Show>
          <Show when={state.view()} keyed>
            {(view) => <SidePanel view={view} />}
          </Show>
        </div>
      </div>
      <Show when={state.briefsOpen()}>
        <BriefsWindow
          projectId={props.projectId}
          policy={state.project()?.brief_policy}
          onClose={() => state.setBriefsOpen(false)}
          onChanged={() => void state.briefs.reload()}
        />
      </Show>
    </ProjectPageProvider>
  );
}
