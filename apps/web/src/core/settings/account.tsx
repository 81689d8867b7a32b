// The "Account" section: the user's avatar, name colour and password. Only the avatar exists in
// local mode.
import { createSignal, Show } from "solid-js";
import { ColorPicker } from "../../ui/ColorPicker";
import { errorText, FormError } from "../../ui/errors";
import { ApiClientError } from "../api/error";
import { api } from "../api/facade";
import { useSession } from "../auth/session-context";
import { isLocal } from "../session";
import { DownloadLink, ImageChooser, Picture } from "./picture";
import { ImageAddressField, SettingsSection } from "./section";
import "../../ui/settings-form.css";

/** The colour the picker shows while the user has none of their own. */
const DEFAULT_NAME_COLOR = "#3b82f6";

function NameColorRow() {
  const session = useSession();
  const [saving, setSaving] = createSignal(false);
  const [error, setError] = createSignal("");
  const color = () => session.user()?.name_color ?? "";

  async function save(value: string) {
    setSaving(true);
    setError("");
    try {
      await api.updateMe({ name_color: value });
      await session.refresh();
    } catch (failure) {
      setError(errorText(failure, "Could not save color"));
    } finally {
      setSaving(false);
    }
  }

  return (
    <div class="settings-row">
      <span>Name color</span>
      <div class="settings-row-controls">
        <ColorPicker
          label="Chat name color"
          value={color() || DEFAULT_NAME_COLOR}
          disabled={saving()}
          onChange={(value) => void save(value)}
        />
        <code class="settings-code">{color() || "palette default"}</code>
        <Show when={color()}>
          <button type="button" class="btn" disabled={saving()} onClick={() => void save("")}>
            Clear
          </button>
        </Show>
      </div>
      <FormError text={error()} />
    </div>
  );
}

function PasswordForm() {
  const [current, setCurrent] = createSignal("");
  const [next, setNext] = createSignal("");
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal("");
  const [done, setDone] = createSignal(false);

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    setPending(true);
    setError("");
    setDone(false);
    try {
      await api.changePassword(current(), next());
      setCurrent("");
      setNext("");
      setDone(true);
    } catch (failure) {
      setError(
        failure instanceof ApiClientError && failure.status === 401
          ? "Current password is incorrect"
          : errorText(failure, "Could not update password"),
      );
    } finally {
      setPending(false);
    }
  }

  return (
    <form class="settings-form" onSubmit={submit} aria-label="Change password">
      <label class="field">
        Current password
        <input
          class="input"
          type="password"
          name="current_password"
          autocomplete="current-password"
          required
          value={current()}
          onInput={(e) => setCurrent(e.currentTarget.value)}
        />
      </label>
      <label class="field">
        New password
        <input
          class="input"
          type="password"
          name="new_password"
          autocomplete="new-password"
          required
          value={next()}
          onInput={(e) => setNext(e.currentTarget.value)}
        />
      </label>
      <FormError text={error()} />
      <Show when={done()}>
        <p class="form-success" role="status">
          Password updated.
        </p>
      </Show>
      <div>
        <button type="submit" class="btn btn-primary" disabled={pending()}>
          {pending() ? "Updating..." : "Change password"}
        </button>
      </div>
    </form>
  );
}

export function AccountSection(props: {
  uploadError: () => string;
  setUploadError: (text: string) => void;
}) {
  const session = useSession();
  const user = () => session.user();

  async function uploadAvatar(file: File) {
    props.setUploadError("");
    try {
      await api.uploadAvatar(file);
      await session.refresh();
    } catch (failure) {
      props.setUploadError(errorText(failure, "Upload failed"));
    }
  }

  return (
    <SettingsSection title="Account">
      <div class="settings-identity">
        <Picture name={user()?.name} src={user()?.avatar_url} />
        <div class="settings-identity-text">
          <div class="settings-name">{user()?.name}</div>
          <div class="muted">{user()?.email}</div>
        </div>
        <Show when={user()?.avatar_url}>
          {(picture) => (
            <DownloadLink
              picture={picture()}
              title="Download avatar"
              label="Download avatar"
              filename="avatar"
            />
          )}
        </Show>
        <ImageChooser label="Set avatar" onChoose={uploadAvatar} />
      </div>
      <Show when={!isLocal()}>
        <ImageAddressField
          placeholder="https://example.com/avatar.png"
          action={async (url) => {
            await api.uploadImageURL("/api/me/avatar", url);
            await session.refresh();
          }}
        />
      </Show>
      <FormError text={props.uploadError()} />
      <Show when={!isLocal()}>
        <NameColorRow />
        <PasswordForm />
      </Show>
    </SettingsSection>
  );
}
