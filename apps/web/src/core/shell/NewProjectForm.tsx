import { useNavigate } from "@solidjs/router";
import { createSignal, Match, onMount, Switch } from "solid-js";
import { useDismiss } from "../../ui/dismiss";
import { errorText, FormError } from "../../ui/errors";
import { RepoPicker } from "../../ui/RepoPicker";
import { api } from "../api/facade";
import { useSession } from "../auth/session-context";
import type { RepoLink } from "../records";
import { isLocal } from "../session";
import {
  normaliseKeyInput,
  PROJECT_KEY_MAX,
  PROJECT_KEY_PATTERN,
  suggestProjectKey,
} from "./projectKey";
import { useProjects } from "./projects-context";

// "device": local mode, where no source-hosting integration exists, so no repository line is shown
// (the empty list local mode answers would otherwise read as "GitHub connected").
type RepoState =
  | { kind: "loading" }
  | { kind: "device" }
  | { kind: "none" }
  | { kind: "repos"; repos: RepoLink[] };

export function NewProjectForm(props: { onClose: () => void }) {
  const session = useSession();
  const projects = useProjects();
  const navigate = useNavigate();
  const [name, setName] = createSignal("");
  const [description, setDescription] = createSignal("");
  const [key, setKey] = createSignal("");
  const [repoState, setRepoState] = createSignal<RepoState>({ kind: "loading" });
  const [repoName, setRepoName] = createSignal<string | undefined>();
  const [error, setError] = createSignal("");
  const [pending, setPending] = createSignal(false);
  // Once a field was typed in by hand, suggestions no longer overwrite it.
  let nameEdited = false;
  let keyEdited = false;
  let descriptionEdited = false;
  let nameInput: HTMLInputElement | undefined;

  useDismiss(() => props.onClose());

  onMount(() => {
    nameInput?.focus();
    if (isLocal()) {
      setRepoState({ kind: "device" });
      return;
    }
    const workspace = session.workspaces()[0];
    if (!workspace) {
      setRepoState({ kind: "none" });
      return;
    }
    api.listAvailableRepos(workspace.id).then(
      (answer) => setRepoState({ kind: "repos", repos: answer?.repos ?? [] }),
      () => setRepoState({ kind: "none" }),
    );
  });

  function changeName(value: string) {
    setName(value);
    if (!keyEdited) setKey(suggestProjectKey(value));
  }

  function pickRepo(repo: RepoLink) {
    setRepoName(repo.full_name);
    if (!nameEdited) changeName(repo.name);
    if (!descriptionEdited && repo.description) setDescription(repo.description);
  }

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    if (pending()) return;
    const workspace = session.workspaces()[0];
    if (!workspace) {
      setError("No workspace available");
      return;
    }
    setError("");
    setPending(true);
    try {
      const trimmed = description().trim();
      const project = await projects.create({
        workspace_id: workspace.id,
        name: name().trim(),
        key: key().trim(),
        ...(trimmed ? { description: trimmed } : {}),
      });
      const state = repoState();
      const repo =
        state.kind === "repos" ? state.repos.find((r) => r.full_name === repoName()) : undefined;
      if (repo) {
        try {
          await api.linkRepo(project.id, {
            installation_id: repo.installation_id,
            owner: repo.owner,
            name: repo.name,
            default_branch: repo.default_branch,
          });
          await api.adoptGithubIcon(project.id);
        } catch {
          // The project exists; linking can be done again from its settings.
        }
      }
      props.onClose();
      navigate(`/app/p/${project.id}`);
    } catch (e) {
      setError(errorText(e, "Could not create project"));
    } finally {
      setPending(false);
    }
  }

  return (
    <form class="new-project" onSubmit={submit}>
      <label class="field">
        Project name
        <input
          ref={nameInput}
          class="input"
          type="text"
          name="name"
          required
          value={name()}
          onInput={(e) => {
            nameEdited = true;
            changeName(e.currentTarget.value);
          }}
        />
      </label>
      <label class="field">
        Description (optional)
        <input
          class="input"
          type="text"
          name="description"
          value={description()}
          onInput={(e) => {
            descriptionEdited = true;
            setDescription(e.currentTarget.value);
          }}
        />
      </label>
      <label class="field">
        <span class="visually-hidden">Key</span>
        <input
          class="input mono"
          type="text"
          name="key"
          placeholder="KEY"
          required
          minLength={2}
          maxLength={PROJECT_KEY_MAX}
          pattern={PROJECT_KEY_PATTERN}
          title="2-6 uppercase letters or digits"
          autocomplete="off"
          value={key()}
          onInput={(e) => {
            keyEdited = true;
            const next = normaliseKeyInput(e.currentTarget.value);
            setKey(next);
            // Keep the field in step when upper-casing changed what was typed.
            if (e.currentTarget.value !== next) e.currentTarget.value = next;
          }}
        />
      </label>
      <Switch>
        <Match when={repoState().kind === "none"}>
          <p class="new-project-note">
            <a href="/app/settings">Connect GitHub</a> in Settings to link a repository.
          </p>
        </Match>
        <Match when={repoState().kind === "repos" && (repoState() as { repos: RepoLink[] }).repos}>
          {(repos) => (
            <Switch>
              <Match when={repos().length === 0}>
                <p class="new-project-note">
                  GitHub connected — install the app on repositories from{" "}
                  <a href="/app/settings">Settings</a>.
                </p>
              </Match>
              <Match when={repos().length > 0}>
                <RepoPicker
                  repos={repos()}
                  value={repoName()}
                  placeholder="Link GitHub repo (optional)"
                  onPick={pickRepo}
                />
              </Match>
            </Switch>
          )}
        </Match>
      </Switch>
      <FormError text={error()} />
      <div class="new-project-actions">
        <button type="button" class="btn btn-ghost" onClick={props.onClose}>
          Cancel
        </button>
        <button type="submit" class="btn btn-primary" disabled={pending()}>
          {pending() ? "Creating..." : "Create"}
        </button>
      </div>
    </form>
  );
}
