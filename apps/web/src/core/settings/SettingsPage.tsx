// The settings page: one scrolling column of sections in a fixed order. Which sections show
// depends on the mode (local or server) and on whether the user is in a workspace.
//
// Sections built elsewhere plug in below with one import and their place in the order:
// - the copy of local data to a server: `LocalCopyForm` in connection.tsx.
import { createSignal, type JSX, Show } from "solid-js";
import { AgentsSection } from "../../features/integrations/agents/AgentsSection";
import { GitHubSection } from "../../features/integrations/github/GitHubSection";
import { NotificationsSection } from "../../features/notifications/NotificationsSection";
import { useSession } from "../auth/session-context";
import type { Workspace } from "../records";
import { isLocal } from "../session";
import { AccountSection } from "./account";
import { AppearanceSection } from "./appearance";
import { ConnectionSection } from "./connection";
import { SettingsSection, type WorkspaceSectionProps } from "./section";
import { WorkspaceSection } from "./workspace";
import "./settings.css";

/** Owners and admins manage the workspace; members only see it. */
export function mayManage(workspace: Workspace | undefined): boolean {
  return workspace?.role === "owner" || workspace?.role === "admin";
}

export function SettingsPage() {
  const session = useSession();
  // The page always shows the first workspace of the session.
  const workspace = () => session.workspaces()[0];
  // One upload error line for the page, shown in Account; workspace icon failures land there too.
  const [uploadError, setUploadError] = createSignal("");

  /** A section that exists only on a server and for a workspace. */
  const ForWorkspace = (props: {
    title: string;
    children: (props: WorkspaceSectionProps) => JSX.Element;
  }) => (
    <Show when={!isLocal() && workspace()} keyed>
      {(current) => (
        <SettingsSection title={props.title}>
          {props.children({ workspace: current, canManage: mayManage(current) })}
        </SettingsSection>
      )}
    </Show>
  );

  return (
    <div class="settings-page">
      <h1>Settings</h1>
      <ConnectionSection />
      <AppearanceSection />
      <Show when={!isLocal()}>
        <SettingsSection title="Notifications">
          <NotificationsSection />
        </SettingsSection>
      </Show>
      <AccountSection uploadError={uploadError} setUploadError={setUploadError} />
      <WorkspaceSection
        workspace={workspace()}
        canManage={mayManage(workspace())}
        setUploadError={setUploadError}
      />
      <ForWorkspace title="Agents">{(props) => <AgentsSection {...props} />}</ForWorkspace>
      <ForWorkspace title="GitHub">{(props) => <GitHubSection {...props} />}</ForWorkspace>
    </div>
  );
}
