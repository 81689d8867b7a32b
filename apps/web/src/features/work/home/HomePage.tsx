import { For, Match, Show, Switch } from "solid-js";
import { useProjects } from "../../../core/shell/projects-context";
import { LoadingIndicator } from "../../../ui/Spinner";
import "./home.css";

/** The project overview at /app: one card per project, in list order. */
export function HomePage() {
  const projects = useProjects();
  return (
    <Switch>
      <Match when={projects.loading()}>
        <LoadingIndicator />
      </Match>
      <Match when={projects.projects().length === 0}>
        <h1 class="visually-hidden">Projects</h1>
        <div class="home-empty">No projects yet</div>
      </Match>
      <Match when={projects.projects().length > 0}>
        <div class="home">
          <h1>Projects</h1>
          <div class="home-grid">
            <For each={projects.projects()}>
              {(project) => (
                <a class="project-card" href={`/app/p/${project.id}`}>
                  <div class="project-card-head">
                    <span class="dot" style={{ background: project.color || "var(--accent)" }} />
                    <span class="project-card-name">{project.name}</span>
                    <span class="project-card-key mono">{project.key}</span>
                  </div>
                  <Show when={project.description}>
                    <p class="project-card-description">{project.description}</p>
                  </Show>
                </a>
              )}
            </For>
          </div>
        </div>
      </Match>
    </Switch>
  );
}
