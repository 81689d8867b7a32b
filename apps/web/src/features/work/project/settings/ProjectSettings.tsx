import { Show } from "solid-js";
import { RepositoriesBlock } from "../../../integrations/github/RepositoriesBlock";
import { WebhooksBlock } from "../../../integrations/webhooks/WebhooksBlock";
import { useProjectPage } from "../state";
import { DetailsSection } from "./DetailsSection";
import { IconSection } from "./IconSection";
import { LanesSection } from "./LanesSection";
import { BriefsSummary, ReviewsSummary } from "./Summaries";

/** The settings view's sections, in their order. */
export function ProjectSettings() {
  const state = useProjectPage();
  return (
    <Show
      when={state.project()}
      fallback={
        <p class="muted">{state.notFound() ? "Could not load project" : "Loading project…"}</p>
      }
    >
      <div class="project-settings">
        <DetailsSection />
        <IconSection />
        <LanesSection />
        <ReviewsSummary />
        <BriefsSummary />
        <RepositoriesBlock
          projectId={state.projectId}
          workspaceId={state.project()?.workspace_id ?? ""}
        />
        <WebhooksBlock projectId={state.projectId} />
      </div>
    </Show>
  );
}
