import X from "lucide-solid/icons/x";
import { type JSX, Match, onMount, Switch } from "solid-js";
import { useDismiss } from "../../../ui/dismiss";
import { useFocusReturn } from "../../../ui/focus-return";
import { CommitsView } from "../../integrations/github/activity/CommitsView";
import { PullsView } from "../../integrations/github/activity/PullsView";
import { DevelopmentView } from "../../integrations/github/development/DevelopmentView";
import { IssueList } from "../issues/IssueList";
import { ReviewsPanel } from "../reviews/ReviewsPanel";
import { ProjectSettings } from "./settings/ProjectSettings";
import { useProjectPage } from "./state";
import { type PanelView, VIEW_LABELS } from "./views";

/**
 * The panel over the page from the right while a view is open; Escape and the backdrop close
 * it. It lies below the project header, so the rail stays at hand to switch or close views.
 */
export function SidePanel(props: { view: PanelView }) {
  const state = useProjectPage();
  const close = () => state.setView(undefined);
  useDismiss(close);
  let panel: HTMLElement | undefined;
  useFocusReturn();
  onMount(() => panel?.focus());

  return (
    <div class="side-panel-layer">
      <button
        type="button"
        class="side-panel-backdrop"
        aria-label="Close panel"
        tabIndex={-1}
        onClick={close}
      />
      <section
        ref={panel}
        class="side-panel"
        role="dialog"
        aria-label={VIEW_LABELS[props.view]}
        tabIndex={-1}
      >
        <header class="side-panel-head">
          <h2>{VIEW_LABELS[props.view]}</h2>
          <span class="side-panel-key mono">{state.project()?.key}</span>
          <span class="shell-gap" />
          <button type="button" class="icon-btn" aria-label="Close" title="Close" onClick={close}>
            <X size={18} />
          </button>
        </header>
        <div class="side-panel-body">
          <PanelContent view={props.view} />
        </div>
      </section>
    </div>
  );
}

function PanelContent(props: { view: PanelView }): JSX.Element {
  const state = useProjectPage();
  return (
    <Switch>
      <Match when={props.view === "settings"}>
        <ProjectSettings />
      </Match>
      <Match when={props.view === "issues" && state.project()}>
        {(project) => <IssueList project={project()} />}
      </Match>
      <Match when={props.view === "pulls"}>
        <PullsView projectId={state.projectId} />
      </Match>
      <Match when={props.view === "reviews"}>
        <ReviewsPanel projectId={state.projectId} />
      </Match>
      <Match when={props.view === "development" && state.project()}>
        {(project) => (
          <DevelopmentView projectId={project().id} workspaceId={project().workspace_id} />
        )}
      </Match>
      <Match when={props.view === "commits"}>
        <CommitsView projectId={state.projectId} />
      </Match>
    </Switch>
  );
}
