// The commits of one branch of one linked repository, with a choice of repository (when more than
// one is linked) and of branch. Picking another repository starts again on its default branch.
import FolderGit2 from "lucide-solid/icons/folder-git-2";
import {
  createMemo,
  createResource,
  createSignal,
  createUniqueId,
  For,
  Match,
  Show,
  Switch,
} from "solid-js";
import { api } from "../../../../core/api/facade";
import { relativeTime } from "../../../../core/display";
import type { RepoLink } from "../../../../core/records";
import { LoadingIndicator } from "../../../../ui/Spinner";
import { repoLinksVersion } from "../link-changes";
import type { Commit } from "./model";
import { CommitLink } from "./PullDetailView";
import { NO_REPOSITORIES } from "./PullsView";
import "./activity.css";

interface Branches {
  names: string[];
  defaultBranch: string;
}

export function CommitsView(props: { projectId: string }) {
  // A failed list counts as none linked; asked again after every link change in this window.
  const [repos] = createResource(
    () => ({ projectId: props.projectId, version: repoLinksVersion() }),
    async ({ projectId }) => {
      try {
        return (await api.listProjectRepos(projectId))?.repos ?? [];
      } catch {
        return [] as RepoLink[];
      }
    },
  );
  const [pickedRepo, setPickedRepo] = createSignal("");
  // A picked branch belongs to the repository it was picked in: should that one be unlinked,
  // the next starts on its own default branch.
  const [pickedBranch, setPickedBranch] = createSignal<{ repo: string; name: string }>();
  const repo = createMemo(() => {
    const list = repos.latest ?? [];
    return list.find((r) => r.full_name === pickedRepo()) ?? list[0];
  });

  // A failed list counts as no branches; the link's own default branch then stands in.
  const [branches] = createResource(repo, async (chosen): Promise<Branches> => {
    try {
      const answer = await api.repoBranches(props.projectId, chosen.full_name);
      return {
        names: (answer?.branches ?? []).map((b) => b.name),
        defaultBranch: answer?.default_branch || chosen.default_branch,
      };
    } catch {
      return { names: [], defaultBranch: chosen.default_branch };
    }
  });
  const branch = () => {
    const picked = pickedBranch();
    const own = picked && picked.repo === repo()?.full_name ? picked.name : "";
    return own || branches.latest?.defaultBranch || "";
  };

  // Asked again whenever the pair changes, and only once the branch is known.
  const pair = createMemo(
    () => {
      const chosen = repo();
      if (!chosen || branches.loading || !branches.latest) return undefined;
      return { repo: chosen.full_name, branch: branch() };
    },
    undefined,
    { equals: (a, b) => a?.repo === b?.repo && a?.branch === b?.branch },
  );
  const [commits] = createResource(pair, async ({ repo, branch }) => {
    const answer = await api.repoCommits(props.projectId, repo, branch || undefined);
    return ((answer?.commits ?? []) as unknown as Commit[]).slice();
  });

  function chooseRepo(name: string) {
    setPickedRepo(name);
    setPickedBranch(undefined);
  }

  const repoId = createUniqueId();
  const branchId = createUniqueId();

  return (
    <div class="activity">
      <Switch>
        <Match when={repos.loading}>
          <LoadingIndicator />
        </Match>
        <Match when={(repos.latest ?? []).length === 0}>
          <p class="muted">{NO_REPOSITORIES}</p>
        </Match>
        <Match when={true}>
          <div class="commits-choices">
            <Show when={(repos.latest ?? []).length > 1}>
              <label class="commits-choice" for={repoId}>
                Repository
                <select
                  id={repoId}
                  class="input"
                  value={repo()?.full_name ?? ""}
                  onChange={(e) => chooseRepo(e.currentTarget.value)}
                >
                  <For each={repos.latest}>
                    {(r) => <option value={r.full_name}>{r.full_name}</option>}
                  </For>
                </select>
              </label>
            </Show>
            <Show when={(branches.latest?.names.length ?? 0) > 0}>
              <label class="commits-choice" for={branchId}>
                Branch
                <select
                  id={branchId}
                  class="input"
                  value={branch()}
                  onChange={(e) =>
                    setPickedBranch({ repo: repo()?.full_name ?? "", name: e.currentTarget.value })
                  }
                >
                  <For each={branches.latest?.names}>
                    {(name) => <option value={name}>{name}</option>}
                  </For>
                </select>
              </label>
            </Show>
          </div>
          <Switch>
            <Match when={commits.error}>
              <p class="muted">Couldn't load commits for this branch.</p>
            </Match>
            <Match when={!pair() || commits.loading || !commits.latest}>
              <LoadingIndicator />
            </Match>
            <Match when={commits.latest?.length === 0}>
              <p class="muted">No commits on this branch.</p>
            </Match>
            <Match when={true}>
              <ul class="activity-rows" aria-label="Commits">
                <For each={commits.latest}>
                  {(commit) => (
                    <li class="commit-row">
                      <CommitLink commit={commit} />
                      <span class="commit-message">{commit.message}</span>
                      <span class="commit-meta muted">
                        <FolderGit2 size={12} aria-hidden="true" />
                        {commit.author} · {relativeTime(commit.date)}
                      </span>
                    </li>
                  )}
                </For>
              </ul>
            </Match>
          </Switch>
        </Match>
      </Switch>
    </div>
  );
}
