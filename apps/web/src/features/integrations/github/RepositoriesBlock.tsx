// The repository block of a project's settings: linked repositories with unlink, and the
// workspace's available ones to link through the repository picker.
import { createResource, createSignal, For, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import type { RepoLink } from "../../../core/records";
import { errorText, FormError } from "../../../ui/errors";
import { type PickableRepo, RepoPicker } from "../../../ui/RepoPicker";
import "./github.css";
import { repoLinksChanged, repoLinksVersion } from "./link-changes";

/** A repository counts as linked when owner and name match, whatever its id. */
export function isLinked(repo: Pick<RepoLink, "owner" | "name">, linked: readonly RepoLink[]) {
  return linked.some((l) => l.owner === repo.owner && l.name === repo.name);
}

export function RepositoriesBlock(props: { projectId: string; workspaceId: string }) {
  // A failed load shows nothing linked rather than breaking the settings around it.
  const [linked] = createResource(
    () => ({ id: props.projectId, version: repoLinksVersion() }),
    async ({ id }) => {
      try {
        return (await api.listProjectRepos(id)).repos;
      } catch {
        return [];
      }
    },
  );
  const [available] = createResource(
    () => props.workspaceId,
    async (id) => {
      try {
        return (await api.listAvailableRepos(id)).repos;
      } catch {
        return [];
      }
    },
  );
  const [picked, setPicked] = createSignal<PickableRepo>();
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal("");

  const linkedList = () => linked.latest ?? [];
  const availableList = () => available.latest ?? [];
  const unlinked = () => availableList().filter((r) => !isLinked(r, linkedList()));

  async function run(call: () => Promise<unknown>, fallback: string) {
    setPending(true);
    setError("");
    try {
      await call();
      repoLinksChanged();
    } catch (failure) {
      setError(errorText(failure, fallback));
    } finally {
      setPending(false);
    }
  }

  function link() {
    const repo = picked();
    if (!repo) return;
    void run(async () => {
      await api.linkRepo(props.projectId, {
        installation_id: repo.installation_id,
        owner: repo.owner,
        name: repo.name,
        default_branch: repo.default_branch,
      });
      setPicked(undefined);
    }, "Link failed");
  }

  return (
    <section class="pset-section github-repos" aria-label="GitHub">
      <h3>GitHub</h3>
      <ul class="github-linked">
        <For each={linkedList()}>
          {(repo) => (
            <li>
              <span class="mono">
                {repo.owner}/{repo.name}
              </span>
              <button
                type="button"
                class="link-btn"
                disabled={pending()}
                onClick={() =>
                  void run(() => api.unlinkRepo(props.projectId, repo.id), "Unlink failed")
                }
              >
                unlink
              </button>
            </li>
          )}
        </For>
      </ul>
      <Show
        when={unlinked().length > 0}
        fallback={
          <Show when={linked.latest && available.latest && linkedList().length === 0}>
            <p class="muted">
              {availableList().length === 0
                ? "Install the GitHub App on a repository first (Settings → GitHub App)."
                : "No unlinked repositories available."}
            </p>
          </Show>
        }
      >
        <div class="github-link-row">
          <RepoPicker repos={unlinked()} value={picked()?.full_name} onPick={setPicked} />
          <button type="button" class="btn" disabled={!picked() || pending()} onClick={link}>
            Link
          </button>
        </div>
      </Show>
      <FormError text={error()} />
    </section>
  );
}
