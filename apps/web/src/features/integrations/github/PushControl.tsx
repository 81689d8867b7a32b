// "Push to GitHub" on the page of an issue without a mirror: with one linked repository the push
// goes there; with several, a repository is picked first. Nothing shows while none is linked.
import FolderGit2 from "lucide-solid/icons/folder-git-2";
import { createResource, createSignal, For, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import type { RepoLink } from "../../../core/records";
import { errorText } from "../../../ui/errors";
import "./github.css";
import { repoLinksVersion } from "./link-changes";

export function PushControl(props: { projectId: string; issueId: string; onPushed(): void }) {
  // A failure counts as no linked repository.
  const [repos] = createResource(
    () => ({ projectId: props.projectId, version: repoLinksVersion() }),
    async ({ projectId }): Promise<RepoLink[]> => {
      try {
        return (await api.listProjectRepos(projectId)).repos;
      } catch {
        return [];
      }
    },
  );
  const [chosen, setChosen] = createSignal("");
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal("");
  const several = () => (repos() ?? []).length > 1;

  async function push() {
    setPending(true);
    setError("");
    try {
      await api.pushIssueToGitHub(props.issueId, several() ? chosen() : undefined);
      props.onPushed();
    } catch (failure) {
      setError(errorText(failure, "Push failed"));
    } finally {
      setPending(false);
    }
  }

  return (
    <Show when={(repos() ?? []).length > 0}>
      <span class="github-push">
        <Show when={several()}>
          <select
            class="input github-push-repo"
            aria-label="Repository to push to"
            value={chosen()}
            disabled={pending()}
            onChange={(e) => setChosen(e.currentTarget.value)}
          >
            <option value="" disabled>
              Pick repo…
            </option>
            <For each={repos()}>{(repo) => <option value={repo.id}>{repo.full_name}</option>}</For>
          </select>
        </Show>
        <button
          type="button"
          class="btn github-push-btn"
          title={several() ? undefined : repos()?.[0]?.full_name}
          disabled={pending() || (several() && chosen() === "")}
          onClick={() => void push()}
        >
          <FolderGit2 size={14} aria-hidden="true" />
          {pending() ? "Pushing…" : "Push to GitHub"}
        </button>
        <Show when={error()}>
          <span class="form-error github-push-error" role="alert">
            {error()}
          </span>
        </Show>
      </span>
    </Show>
  );
}
