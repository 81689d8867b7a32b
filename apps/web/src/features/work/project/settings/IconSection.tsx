import { createSignal, createUniqueId, Show } from "solid-js";
import { isApiClientError } from "../../../../core/api/error";
import { api } from "../../../../core/api/facade";
import { initials } from "../../../../core/display";
import { assetUrl, isLocal } from "../../../../core/session";
import { errorText, FormError } from "../../../../ui/errors";
import { safeHref } from "../sidebar-rules";
import { useProjectPage } from "../state";
import { createFeedback } from "./feedback";
import "../../../../ui/settings-form.css";

/** The picture types the upload accepts. */
const ICON_TYPES =
  "image/png,image/jpeg,image/gif,image/webp,image/avif,image/bmp,image/x-icon,image/vnd.microsoft.icon,.ico";

/**
 * Where the download link points: an object URL as it is, a server address asking for a
 * download. Addresses that would not open a file (a script address, say) give no link.
 */
export function iconDownloadHref(iconUrl: string | null | undefined): string | undefined {
  const safe = safeHref(iconUrl);
  if (!safe) return undefined;
  if (safe.startsWith("blob:")) return safe;
  return assetUrl(`${safe}${safe.includes("?") ? "&" : "?"}download=1`);
}

/** The text shown when adopting the GitHub owner's avatar fails. */
function githubIconError(error: unknown): string {
  if (isApiClientError(error) && error.status === 400) return "Link a GitHub repository first";
  return errorText(error, "Could not fetch the GitHub avatar");
}

/** "Project icon": upload a picture, take the GitHub owner's avatar, or (on a server) an address. */
export function IconSection() {
  const state = useProjectPage();
  const urlField = createUniqueId();
  const [busy, setBusy] = createSignal(false);
  const [address, setAddress] = createSignal("");
  const feedback = createFeedback();
  let fileInput: HTMLInputElement | undefined;

  const icon = () => state.project()?.icon_url;

  async function run(action: () => Promise<unknown>, failure: (error: unknown) => string) {
    if (busy()) return false;
    setBusy(true);
    feedback.clear();
    try {
      await action();
      await state.reload();
      return true;
    } catch (error) {
      feedback.fail(failure(error));
      return false;
    } finally {
      setBusy(false);
    }
  }

  async function upload(file: File | undefined) {
    if (!file) return;
    await run(
      () => api.uploadProjectIcon(state.projectId, file),
      (e) => errorText(e, "Upload failed"),
    );
    if (fileInput) fileInput.value = "";
  }

  async function useAddress(event: SubmitEvent) {
    event.preventDefault();
    const url = address().trim();
    if (!url) return;
    const done = await run(
      () => api.uploadImageURL(`/api/projects/${state.projectId}/icon`, url),
      (e) => errorText(e, "could not set image"),
    );
    if (done) setAddress("");
  }

  return (
    <section class="pset-section" aria-label="Project icon">
      <h3>Project icon</h3>
      <div class="icon-row">
        <Show
          when={icon()}
          fallback={<span class="project-icon-big">{initials(state.project()?.name)}</span>}
        >
          {(url) => <img class="project-icon-big" src={assetUrl(url())} alt="Project icon" />}
        </Show>
        <p class="muted">Shown in the rail and header instead of the project key.</p>
      </div>
      <div class="settings-actions start">
        <input
          ref={fileInput}
          type="file"
          accept={ICON_TYPES}
          class="visually-hidden"
          tabIndex={-1}
          aria-label="Icon file"
          onChange={(e) => void upload(e.currentTarget.files?.[0])}
        />
        <button type="button" class="btn" disabled={busy()} onClick={() => fileInput?.click()}>
          Upload
        </button>
        <button
          type="button"
          class="btn"
          disabled={busy()}
          title="Use the linked repository's GitHub owner avatar"
          onClick={() => void run(() => api.adoptGithubIcon(state.projectId), githubIconError)}
        >
          Use GitHub icon
        </button>
        <Show when={iconDownloadHref(icon())}>
          {(href) => (
            <a class="btn btn-ghost" href={href()} download="project-icon">
              project-icon
            </a>
          )}
        </Show>
      </div>
      <Show when={!isLocal()}>
        <form class="settings-row" onSubmit={useAddress}>
          <label class="visually-hidden" for={urlField}>
            Image address
          </label>
          <input
            id={urlField}
            class="input settings-grow"
            type="url"
            placeholder="https://example.com/icon.png"
            value={address()}
            onInput={(e) => setAddress(e.currentTarget.value)}
          />
          <button type="submit" class="btn" disabled={busy() || address().trim() === ""}>
            Use address
          </button>
        </form>
      </Show>
      <FormError text={feedback.error()} />
    </section>
  );
}
