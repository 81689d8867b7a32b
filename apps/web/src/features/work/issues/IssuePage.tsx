// The issue page at /app/p/:projectId/i/:issueId, for now its key and title. A notice handed over
// by the page that sent the user here (a conversion whose GitHub push failed) shows above them.
import { A, useLocation, useParams } from "@solidjs/router";
import { createResource, Match, Show, Switch } from "solid-js";
import { api } from "../../../core/api/facade";
import { LoadingIndicator } from "../../../ui/Spinner";
import "./issue.css";

export interface IssuePageArrival {
  notice?: string;
}

export function IssuePage() {
  const params = useParams<{ projectId: string; issueId: string }>();
  const location = useLocation<IssuePageArrival>();
  const notice = () => {
    const state = location.state;
    return state && typeof state.notice === "string" ? state.notice : undefined;
  };
  const [answer] = createResource(
    () => params.issueId,
    (id) => api.getIssue(id),
  );

  return (
    <section class="issue-page">
      <A class="issue-back" href={`/app/p/${params.projectId}`}>
        Back to project
      </A>
      <Show when={notice()}>
        <p class="form-error" role="alert">
          {notice()}
        </p>
      </Show>
      <Switch>
        <Match when={answer.error}>
          <p class="muted">Could not load issue</p>
        </Match>
        <Match when={answer()?.issue}>
          {(issue) => (
            <header class="issue-head">
              <span class="issue-key">{issue().key}</span>
              <h1 class="issue-title">{issue().title}</h1>
            </header>
          )}
        </Match>
        <Match when={answer.loading}>
          <LoadingIndicator />
        </Match>
      </Switch>
    </section>
  );
}
