import { Show } from "solid-js";
import { WebhooksBlock } from "../../../integrations/webhooks/WebhooksBlock";
import { ComingSoon } from "../ComingSoon";
import { useProjectPage } from "../state";
import { DetailsSection } from "./DetailsSection";
import { IconSection } from "./IconSection";
import { LanesSection } from "./LanesSection";
import { BriefsSummary, ReviewsSummary } from "./Summaries";

/** The settings view's sections, in their order. */
export function ProjectSettings() {
  const state = useProjectPage();
  return (
    <Show when={state.project()} fallback={<p class="muted">Loading project…</p>}>
      <div class="project-settings">
        <DetailsSection />
        <IconSection />
        <LanesSection />
        <ReviewsSummary />
        <BriefsSummary />
        <section class="pset-section" aria-label="Repositories">
          <h3>Repositories</h3>
          <ComingSoon what="Linked GitHub repositories" />
        </section>
        <WebhooksBlock projectId={state.projectId} />
      </div>
    </Show>
  );
}
