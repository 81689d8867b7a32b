// The "GitHub" section of the settings page: registering the app (through the manifest flow, or
// in the browser from the desktop), the app card with its install link, removing it, and the
// workspace's installations.
import Github from "lucide-solid/icons/folder-git-2";
import { createResource, createSignal, For, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import { openExternal } from "../../../core/session";
import type { WorkspaceSectionProps } from "../../../core/settings/section";
import { errorText, FormError } from "../../../ui/errors";
import "./github.css";

/** Leaves for the service's app registration with the manifest, as a form POST. */
export function submitManifest(postUrl: string, manifest: unknown): void {
  const form = document.createElement("form");
  form.method = "POST";
  form.action = postUrl;
  const field = document.createElement("input");
  field.type = "hidden";
  field.name = "manifest";
  field.value = JSON.stringify(manifest);
  form.append(field);
  document.body.append(form);
  form.submit();
}

/** Opens an address of the service in the user's browser, else here. */
async function follow(address: string) {
  if (!(await openExternal(address))) window.location.assign(address);
}

export function GitHubSection(props: WorkspaceSectionProps) {
  const [app, { refetch: reloadApp }] = createResource(() => api.getGitHubApp());
  const [installations, { refetch: reloadInstallations }] = createResource(
    () => (!app.error && app.latest?.registered ? props.workspace.id : undefined),
    (id) => api.listGitHubInstallations(id),
  );
  const [busy, setBusy] = createSignal(false);
  const [confirming, setConfirming] = createSignal(false);
  const [error, setError] = createSignal("");

  async function registerApp() {
    setBusy(true);
    setError("");
    try {
      const answer = await api.githubManifest(props.workspace.id);
      if (answer.page_url && (await openExternal(answer.page_url))) return;
      submitManifest(answer.post_url, answer.manifest);
    } catch (failure) {
      setError(errorText(failure, "Could not start GitHub registration"));
    } finally {
      setBusy(false);
    }
  }

  async function removeApp() {
    setError("");
    try {
      await api.deleteGitHubApp();
      setConfirming(false);
      await reloadApp();
      await reloadInstallations();
    } catch (failure) {
      setError(errorText(failure, "Could not remove the app"));
    }
  }

  const text = (value: unknown) => (typeof value === "string" ? value : "");

  return (
    <div class="github">
      <p class="muted">
        Connect GitHub to mirror issues, track pull requests, and let agents inspect repository
        activity.
      </p>
      <Show when={!app.error && app.latest}>
        {(current) => (
          <Show
            when={current().registered}
            fallback={
              <Show when={props.canManage}>
                <div>
                  <button
                    type="button"
                    class="btn btn-primary"
                    disabled={busy()}
                    onClick={() => void registerApp()}
                  >
                    <Github size={15} />
                    {busy() ? "Opening GitHub…" : "Register Tovra as a GitHub App"}
                  </button>
                </div>
                <p class="muted github-note">
                  GitHub will ask you to confirm the app name and permissions, then return here.
                  Install it on your repositories afterwards.
                </p>
              </Show>
            }
          >
            <div class="github-card">
              <Github size={18} />
              <div class="github-card-text">
                <strong>{text(current().name) || text(current().slug)}</strong>
                <span class="muted">app #{String(current().app_id ?? "")}</span>
              </div>
              <Show when={text(current().install_url)}>
                {(address) => (
                  <a
                    class="btn"
                    href={address()}
                    onClick={(event) => {
                      event.preventDefault();
                      void follow(address());
                    }}
                  >
                    Install on GitHub
                  </a>
                )}
              </Show>
              <Show when={props.canManage}>
                <button
                  type="button"
                  class="btn btn-danger"
                  onClick={() => (confirming() ? void removeApp() : setConfirming(true))}
                >
                  {confirming() ? "Confirm remove" : "Remove"}
                </button>
              </Show>
            </div>
            <h3>Installations</h3>
            <Show
              when={!installations.error}
              fallback={<p class="form-error">Could not load installations</p>}
            >
              <Show when={installations.latest}>
                {(answer) => (
                  <Show
                    when={answer().installations.length > 0}
                    fallback={
                      <p class="muted">
                        None yet — install the app on a GitHub account or organization.
                      </p>
                    }
                  >
                    <ul class="github-installations">
                      <For each={answer().installations}>
                        {(installation) => (
                          <li>
                            <Github size={14} />
                            <span>{installation.account_login}</span>
                            <span class="muted">#{String(installation.installation_id)}</span>
                          </li>
                        )}
                      </For>
                    </ul>
                  </Show>
                )}
              </Show>
            </Show>
          </Show>
        )}
      </Show>
      <FormError text={error()} />
    </div>
  );
}
