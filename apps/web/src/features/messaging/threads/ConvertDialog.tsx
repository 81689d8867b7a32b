// "Convert to issue": an issue in this project made from the message, optionally opened on GitHub
// too when the project has linked repositories; then the client moves to the new issue.
import { useNavigate } from "@solidjs/router";
import { createResource, createSignal, For, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import type { Message, RepoLink } from "../../../core/records";
import { errorText } from "../../../ui/errors";
import type { IssuePageArrival } from "../../work/issues/IssuePage";
import { Modal, ModalFormFoot } from "./Modal";
import { ISSUE_TITLE_MAX, proposedIssueTitle } from "./wording";

export const PUSH_FAILED_TEXT = "Issue created — pushing it to GitHub failed";

export function issuePath(projectId: string, issueId: string): string {
  return `/app/p/${encodeURIComponent(projectId)}/i/${encodeURIComponent(issueId)}`;
}

export function ConvertDialog(props: { message: Message; projectId: string; onClose(): void }) {
  const navigate = useNavigate();
  const [title, setTitle] = createSignal(proposedIssueTitle(props.message));
  const [alsoGitHub, setAlsoGitHub] = createSignal(false);
  const [repoId, setRepoId] = createSignal<string>();
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal<string>();
  let field: HTMLInputElement | undefined;

  // A failure counts as no linked repository.
  const [repos] = createResource(
    () => props.projectId,
    async (projectId): Promise<RepoLink[]> => {
      try {
        return (await api.listProjectRepos(projectId))?.repos ?? [];
      } catch {
        return [];
      }
    },
    { initialValue: [] },
  );

  async function submit(event: Event) {
    event.preventDefault();
    if (pending()) return;
    setPending(true);
    setError(undefined);
    const trimmed = title().trim();
    let issueId: string;
    try {
      const issue = trimmed
        ? await api.createIssueFromMessage(props.message.id, trimmed)
        : await api.createIssueFromMessage(props.message.id);
      if (!issue?.id) throw new Error("");
      issueId = issue.id;
    } catch (failure) {
      setError(errorText(failure, "Could not create issue"));
      setPending(false);
      return;
    }
    const linked = repos() ?? [];
    const arrival: IssuePageArrival = {};
    if (alsoGitHub() && linked.length > 0) {
      const chosen = linked.find((r) => r.id === repoId()) ?? linked[0];
      try {
        await api.pushIssueToGitHub(issueId, chosen?.id);
      } catch {
        setError(PUSH_FAILED_TEXT);
        // The issue exists all the same; its page repeats the failure, as this dialog goes away.
        arrival.notice = PUSH_FAILED_TEXT;
      }
    }
    setPending(false);
    if (!arrival.notice) props.onClose();
    navigate(issuePath(props.projectId, issueId), { state: arrival });
  }

  return (
    <Modal
      title="Convert to issue"
      text="Creates an issue in this project and copies the message into its thread."
      busy={pending()}
      initialFocus={() => field}
      onClose={props.onClose}
    >
      <form class="thread-form" onSubmit={(e) => void submit(e)}>
        <input
          ref={field}
          class="input"
          aria-label="Issue title"
          placeholder="Issue title"
          maxLength={ISSUE_TITLE_MAX}
          value={title()}
          onInput={(e) => setTitle(e.currentTarget.value)}
        />
        <Show when={(repos() ?? []).length > 0}>
          <label class="convert-check">
            <input
              type="checkbox"
              checked={alsoGitHub()}
              onChange={(e) => setAlsoGitHub(e.currentTarget.checked)}
            />
            Also open on GitHub
          </label>
          <Show when={(repos() ?? []).length > 1}>
            <select
              class="input"
              aria-label="Repository"
              value={repoId() ?? repos()?.[0]?.id}
              onChange={(e) => setRepoId(e.currentTarget.value)}
            >
              <For each={repos()}>
                {(repo) => (
                  <option value={repo.id}>
                    {repo.owner}/{repo.name}
                  </option>
                )}
              </For>
            </select>
          </Show>
        </Show>
        <ModalFormFoot
          error={error()}
          pending={pending()}
          submitLabel="Create issue"
          pendingLabel="Creating..."
          onCancel={() => props.onClose()}
        />
      </form>
    </Modal>
  );
}
