// The "Workspace" section: the first workspace of the session, its icon and its members.
import { Show } from "solid-js";
import type { Workspace } from "../records";
import { SettingsSection } from "./section";

export function WorkspaceSection(props: { workspace: Workspace | undefined; canManage: boolean }) {
  return (
    <SettingsSection title="Workspace">
      <Show when={props.workspace} fallback={<p class="muted">You are not in a workspace yet.</p>}>
        {(workspace) => (
          <div>
            <div>{workspace().name}</div>
            <code class="muted">
              {workspace().slug} · {workspace().role}
            </code>
          </div>
        )}
      </Show>
    </SettingsSection>
  );
}
