// One linked repository at the top of the development view: its name and default branch, the
// import of its issues and pull requests with the result line, and unlink with a confirmation.
import FolderGit2 from "lucide-solid/icons/folder-git-2";
import { createSignal, Show } from "solid-js";
import { api } from "../../../../core/api/facade";
import type { RepoLink } from "../../../../core/records";
import { errorText } from "../../../../ui/errors";
import { safeHref } from "../../../work/project/sidebar-rules";
import { type ImportResult, importResultText } from "../mirror-rules";

export function RepoBar(props: { projectId: string; repo: RepoLink; onUnlinked(): void }) {
  const [importing, setImporting] = createSignal(false);
  // The line under the bar stays until the next import of this repository.
  const [result, setResult] = createSignal<{ text: string; failed: boolean }>();
  const [confirming, setConfirming] = createSignal(false);

  async function runImport() {
    setImporting(true);
    try {
      const answer = (await api.importGitHub(props.projectId, props.repo.id)) as {
        results?: ImportResult[];
      };
      const text = importResultText(answer?.results);
      setResult(
        text === undefined ? undefined : { text, failed: Boolean(answer.results?.[0]?.error) },
      );
    } catch (failure) {
      setResult({ text: errorText(failure, "Import failed"), failed: true });
    } finally {
      setImporting(false);
    }
  }

  async function unlink() {
    setConfirming(false);
    try {
      await api.unlinkRepo(props.projectId, props.repo.id);
    } catch {
      // Not reported: the list below shows what is still linked.
    }
    props.onUnlinked();
  }

  return (
    <div class="dev-repo">
      <div class="dev-repo-bar">
        <FolderGit2 size={16} aria-hidden="true" />
        <a
          class="dev-repo-name"
          href={safeHref(props.repo.url)}
          target="_blank"
          rel="noopener noreferrer"
        >
          {props.repo.full_name}
        </a>
        <span class="dev-branch mono">{props.repo.default_branch}</span>
        <span class="shell-gap" />
        <button type="button" class="btn" disabled={importing()} onClick={() => void runImport()}>
          {importing() ? "Importing…" : "Import issues & PRs"}
        </button>
        <button
          type="button"
          class="btn"
          classList={{ "dev-danger": confirming() }}
          onClick={() => (confirming() ? void unlink() : setConfirming(true))}
        >
          {confirming() ? "Confirm unlink" : "Unlink"}
        </button>
      </div>
      <Show when={result()}>
        {(line) => (
          <p class="dev-import-result" classList={{ "form-error": line().failed }} role="status">
            {line().text}
          </p>
        )}
      </Show>
    </div>
  );
}
