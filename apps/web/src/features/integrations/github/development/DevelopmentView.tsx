// The side panel's "Development" view: the connect box while nothing is linked; otherwise a bar
// per linked repository (import, unlink) and the development data the server fetched for them.
import { createResource, For, Match, Show, Switch } from "solid-js";
import { api } from "../../../../core/api/facade";
import { LoadingIndicator } from "../../../../ui/Spinner";
import { repoLinksChanged, repoLinksVersion } from "../link-changes";
import { ConnectBox } from "./ConnectBox";
import { type Development, DevelopmentData } from "./DevelopmentData";
import { RepoBar } from "./RepoBar";
import "./development.css";

export function DevelopmentView(props: { projectId: string; workspaceId: string }) {
  // Asked again after every link change made in this window.
  const [repos] = createResource(
    () => ({ projectId: props.projectId, version: repoLinksVersion() }),
    async ({ projectId }) => (await api.listProjectRepos(projectId)).repos,
  );
  // Asked once something is linked, and again whenever the linked set changes.
  const linkedKey = () => {
    const list = repos.latest;
    return list && list.length > 0
      ? `${props.projectId}:${list.map((r) => r.id).join(",")}`
      : false;
  };
  const [development] = createResource(
    linkedKey,
    // The answer is read loosely by the table; these are the fields the view reads.
    async () => (await api.projectDevelopment(props.projectId)) as unknown as Development,
  );

  return (
    <div class="development">
      <Switch>
        <Match when={repos.error}>
          <p class="form-error">Could not load development data.</p>
        </Match>
        <Match when={repos.latest?.length === 0}>
          <ConnectBox
            projectId={props.projectId}
            workspaceId={props.workspaceId}
            onLinked={repoLinksChanged}
          />
        </Match>
        <Match when={repos.latest}>
          {(linked) => (
            <>
              <div class="dev-repos">
                {/* By link id: every answer brings new objects, and a bar made again would lose
                    its import result line when another repository is linked or unlinked. */}
                <For each={linked().map((repo) => repo.id)}>
                  {(id) => (
                    <Show when={linked().find((repo) => repo.id === id)}>
                      {(repo) => (
                        <RepoBar
                          projectId={props.projectId}
                          repo={repo()}
                          onUnlinked={repoLinksChanged}
                        />
                      )}
                    </Show>
                  )}
                </For>
              </div>
              <Switch>
                <Match when={repos.loading || development.loading}>
                  <LoadingIndicator />
                </Match>
                <Match when={development.error}>
                  <p class="form-error">Could not load development data.</p>
                </Match>
                <Match when={development.latest}>
                  {(data) => <DevelopmentData data={data()} />}
                </Match>
              </Switch>
            </>
          )}
        </Match>
        <Match when={true}>
          <LoadingIndicator />
        </Match>
      </Switch>
    </div>
  );
}
