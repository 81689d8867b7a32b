import { Navigate, useParams } from "@solidjs/router";
import { createResource, Match, Switch } from "solid-js";
import { LoadingIndicator } from "../../ui/Spinner";
import { api } from "../api/facade";

// The router hands path parameters over as they stand in the address, still percent-encoded; the
// client encodes the key again when it asks, so it is decoded here once.
function decoded(value: string): string {
  try {
    return decodeURIComponent(value);
  } catch {
    return value;
  }
}

/** /app/p/:projectId/k/:key → the issue page of the issue with that key. */
export function IssueByKeyPage() {
  const params = useParams<{ projectId: string; key: string }>();
  const key = () => decoded(params.key);
  const [issue] = createResource(
    () => ({ projectId: params.projectId, key: key() }),
    ({ projectId, key }) => api.issueByKey(projectId, key),
  );
  return (
    <Switch>
      <Match when={issue.error}>
        <p class="placeholder-page">No issue {key()} in this project</p>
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
