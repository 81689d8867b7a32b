// The "Workspace" section: the first workspace of the session, its icon, its members and
// invitations, and the form for a new workspace.
import { createResource, createSignal, For, Show } from "solid-js";
import { errorText, FormError } from "../../ui/errors";
import { ApiClientError } from "../api/error";
import { api } from "../api/facade";
import { useSession } from "../auth/session-context";
import type { Workspace } from "../records";
import { isLocal } from "../session";
import { DownloadLink, ImageChooser, Picture } from "./picture";
import { ImageAddressField, SettingsSection } from "./section";
import "../../ui/settings-form.css";

function CreateWorkspaceForm(props: { onDone: () => void }) {
  const session = useSession();
  const [name, setName] = createSignal("");
  const [slug, setSlug] = createSignal("");
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal("");

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    setPending(true);
    setError("");
    try {
      const trimmedSlug = slug().trim();
      await api.createWorkspace({
        name: name().trim(),
        ...(trimmedSlug ? { slug: trimmedSlug } : {}),
      });
      setName("");
      setSlug("");
      props.onDone();
      await session.refresh();
    } catch (failure) {
      setError(errorText(failure, "Could not create workspace"));
    } finally {
      setPending(false);
    }
  }

  return (
    <form class="settings-form" onSubmit={submit} aria-label="Create workspace">
      <label class="field">
        Workspace name
        <input
          class="input"
          name="name"
          required
          value={name()}
          onInput={(e) => setName(e.currentTarget.value)}
        />
      </label>
      <label class="field">
        Slug (optional)
        <input
          class="input"
          name="slug"
          pattern="[a-z0-9-]+"
          title="Lower-case letters, digits and hyphens"
          value={slug()}
          onInput={(e) => setSlug(e.currentTarget.value)}
        />
      </label>
      <FormError text={error()} />
      <div>
        <button type="submit" class="btn btn-primary" disabled={pending()}>
          {pending() ? "Creating..." : "Create workspace"}
        </button>
      </div>
    </form>
  );
}

function InviteForm(props: { workspaceId: string; onAdded: () => void }) {
  const [email, setEmail] = createSignal("");
  const [role, setRole] = createSignal("member");
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal("");

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    setPending(true);
    setError("");
    try {
      await api.inviteToWorkspace(props.workspaceId, { email: email(), role: role() });
      setEmail("");
      setRole("member");
      props.onAdded();
    } catch (failure) {
      setError(
        failure instanceof ApiClientError && failure.status === 404
          ? "No account exists for that email"
          : errorText(failure, "Invite failed"),
      );
    } finally {
      setPending(false);
    }
  }

  return (
    <form class="settings-form invite-form" onSubmit={submit} aria-label="Invite a member">
      <div class="invite-fields">
        <label class="field">
          Invite email
          <input
            class="input"
            type="email"
            required
            placeholder="teammate@example.com"
            value={email()}
            onInput={(e) => setEmail(e.currentTarget.value)}
          />
        </label>
        <label class="field">
          Role
          <select class="input" value={role()} onChange={(e) => setRole(e.currentTarget.value)}>
            <option value="member">member</option>
            <option value="admin">admin</option>
          </select>
        </label>
      </div>
      <FormError text={error()} />
      <div>
        <button type="submit" class="btn btn-primary" disabled={pending()}>
          {pending() ? "Adding..." : "Add member"}
        </button>
      </div>
    </form>
  );
}

function Members(props: { workspace: Workspace; canManage: boolean }) {
  const [members, { refetch }] = createResource(
    () => props.workspace.id,
    async (id) => (await api.listWorkspaceMembers(id)).members,
  );
  return (
    <div class="settings-members">
      <h3>Members</h3>
      <Show
        when={!members.loading || members.latest}
        fallback={<p class="muted">Loading members...</p>}
      >
        <Show when={!members.error} fallback={<p class="form-error">Could not load members</p>}>
          <ul class="member-list">
            <For each={members.latest ?? []}>
              {(member) => (
                <li class="member-row">
                  <span class="member-name">{member.user.name}</span>
                  <span class="muted">{member.user.email}</span>
                  <span class="tag">{member.role}</span>
                </li>
              )}
            </For>
          </ul>
        </Show>
      </Show>
      <Show when={props.canManage}>
        <InviteForm workspaceId={props.workspace.id} onAdded={() => void refetch()} />
      </Show>
    </div>
  );
}

export function WorkspaceSection(props: {
  workspace: Workspace | undefined;
  canManage: boolean;
  setUploadError: (text: string) => void;
}) {
  const session = useSession();
  const [creating, setCreating] = createSignal(false);

  async function uploadIcon(workspaceId: string, file: File) {
    props.setUploadError("");
    try {
      await api.uploadWorkspaceIcon(workspaceId, file);
      await session.refresh();
    } catch (failure) {
      props.setUploadError(errorText(failure, "Upload failed"));
    }
  }

  return (
    <SettingsSection title="Workspace">
      <Show
        when={props.workspace}
        fallback={
          <>
            <p class="muted">You are not in a workspace yet.</p>
            <CreateWorkspaceForm onDone={() => {}} />
          </>
        }
      >
        {(workspace) => (
          <>
            <div class="settings-identity">
              <div class="settings-identity-text">
                <div class="settings-name">{workspace().name}</div>
                <code class="muted settings-code">
                  {workspace().slug} · {workspace().role}
                </code>
              </div>
              <button
                type="button"
                class="btn"
                aria-expanded={creating()}
                onClick={() => setCreating(!creating())}
              >
                New workspace
              </button>
            </div>
            <Show when={creating()}>
              <CreateWorkspaceForm onDone={() => setCreating(false)} />
            </Show>
            <div class="settings-identity">
              <span class="muted">Workspace icon — shown in the rail header.</span>
              <Picture name={workspace().name} src={workspace().avatar_url} />
              <Show when={workspace().avatar_url}>
                {(icon) => (
                  <DownloadLink
                    picture={icon()}
                    title="Download icon"
                    label="Download workspace icon"
                    filename="workspace-icon"
                  />
                )}
              </Show>
              <Show when={props.canManage}>
                <ImageChooser
                  label="Set icon"
                  onChoose={(file) => uploadIcon(workspace().id, file)}
                />
              </Show>
            </div>
            <Show when={props.canManage && !isLocal()}>
              <ImageAddressField
                placeholder="https://example.com/icon.png"
                action={async (url) => {
                  await api.uploadImageURL(`/api/workspaces/${workspace().id}/icon`, url);
                  await session.refresh();
                }}
              />
            </Show>
            <Members workspace={workspace()} canManage={props.canManage} />
          </>
        )}
      </Show>
    </SettingsSection>
  );
}
