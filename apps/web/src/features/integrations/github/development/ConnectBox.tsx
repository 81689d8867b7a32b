// The development view's box for a project without a linked repository: the repositories the
// workspace's installation sees, each with "Link", or what to do first when there are none.
import { A } from "@solidjs/router";
import FolderGit2 from "lucide-solid/icons/folder-git-2";
import { createResource, createSignal, For, Match, Switch } from "solid-js";
import { api } from "../../../../core/api/facade";
import type { RepoLink } from "../../../../core/records";
import { errorText, FormError } from "../../../../ui/errors";
import { LoadingIndicator } from "../../../../ui/Spinner";
import { safeHref } from "../../../work/project/sidebar-rules";
import { connectState, type InstallationsSeen } from "./connect-rules";

export function ConnectBox(props: { projectId: string; workspaceId: string; onLinked(): void }) {
  const [repos, { refetch: retryRepos }] = createResource(
    () => props.workspaceId,
    async (workspaceId): Promise<RepoLink[] | "failed"> => {
      try {
        return (await api.listAvailableRepos(workspaceId)).repos;
      } catch {
        return "failed";
      }
    },
  );
  const [installations, { refetch: retryInstallations }] = createResource(
    () => props.workspaceId,
    async (workspaceId): Promise<InstallationsSeen> => {
      try {
        const answer = await api.listGitHubInstallations(workspaceId);
        return {
          count: answer.installations?.length ?? 0,
          installUrl: answer.install_url || undefined,
        };
      } catch {
        return { count: 0 };
      }
    },
  );
  const state = () => connectState(repos.latest, installations.latest);
  const [linking, setLinking] = createSignal<string>();
  const [error, setError] = createSignal("");

  async function link(repo: RepoLink) {
    setLinking(repo.full_name);
    setError("");
    try {
      await api.linkRepo(props.projectId, {
        installation_id: repo.installation_id,
        owner: repo.owner,
        name: repo.name,
        default_branch: repo.default_branch,
      });
      props.onLinked();
    } catch (failure) {
      setError(errorText(failure, "Link failed"));
    } finally {
      setLinking(undefined);
    }
  }

  const InstallLink = (linkProps: { url: string }) => (
    <>
      <p class="muted">
        No repositories available. Install the Tovra GitHub App on the repositories you want to
        connect.
      </p>
      <a href={safeHref(linkProps.url)} target="_blank" rel="noopener noreferrer">
        Install the GitHub App
      </a>
    </>
  );
  const NotConnected = () => (
    <p class="muted">
      GitHub is not connected for this workspace. <A href="/app/settings">Connect in Settings</A>
    </p>
  );

  return (
    <section class="dev-connect" aria-labelledby="dev-connect-title">
      <h3 id="dev-connect-title" class="dev-connect-title">
        <FolderGit2 size={16} aria-hidden="true" />
        Connect a repository
      </h3>
      <Switch>
        <Match when={state().kind === "loading"}>
          <LoadingIndicator />
        </Match>
        <Match when={state().kind === "available"}>
          <p class="muted">
            Repositories your GitHub App installation can see. Linking mirrors issues and powers the
            development panel.
          </p>
          <ul class="dev-connect-repos">
            <For each={repos.latest === "failed" ? [] : repos.latest}>
              {(repo) => (
                <li>
                  <span class="mono">{repo.full_name}</span>
                  {repo.private ? <span class="dev-chip">private</span> : null}
                  <button
                    type="button"
                    class="btn"
                    disabled={linking() !== undefined}
                    onClick={() => void link(repo)}
                  >
                    {linking() === repo.full_name ? "Linking…" : "Link"}
                  </button>
                </li>
              )}
            </For>
          </ul>
        </Match>
        <Match when={state().kind === "install"}>
          <InstallLink url={(state() as { installUrl: string }).installUrl} />
        </Match>
        <Match when={state().kind === "register"}>
          <p class="muted">
            No repositories available. Install the Tovra GitHub App on the repositories you want to
            connect.
          </p>
          <p class="muted">
            A workspace admin must first register the GitHub App in workspace settings.
          </p>
        </Match>
        <Match when={state().kind === "not-connected"}>
          <NotConnected />
        </Match>
        <Match when={state().kind === "retry"}>
          <p class="muted">
            Could not list repositories.{" "}
            <button
              type="button"
              class="link-btn"
              onClick={() => {
                void retryRepos();
                void retryInstallations();
              }}
            >
              Retry
            </button>
          </p>
        </Match>
      </Switch>
      <FormError text={error()} />
    </section>
  );
}
