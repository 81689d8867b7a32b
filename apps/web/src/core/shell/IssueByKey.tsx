import { Navigate, useParams } from "@solidjs/router";
import { createResource, Match, Switch } from "solid-js";
import { LoadingIndicator } from "../../ui/Spinner";
import { api } from "../api/facade";

/** /app/p/:projectId/k/:key → the issue page of the issue with that key. */
export function IssueByKeyPage() {
  const params = useParams<{ projectId: string; key: string }>();
  const [issue] = createResource(
    () => ({ projectId: params.projectId, key: params.key }),
    ({ projectId, key }) => api.issueByKey(projectId, key),
  );
  return (
    <Switch>
      <Match when={issue.error}>
        <p class="placeholder-page">No issue {params.key} in this project</p>
      </Match>
      <Match when={issue()}>
        {(found) => <Navigate href={`/app/p/${params.projectId}/i/${found().id}`} />}
      </Match>
      <Match when={issue.loading}>
        <LoadingIndicator />
      </Match>
    </Switch>
  );
}
