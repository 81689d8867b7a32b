// Saving the lanes, the linked folder and the brief policy: three calls in this order, each
// only when needed, stopping at the first failure.
import type { Api } from "../../../core/api/facade";
import type { BriefPolicy, Project } from "../../../core/records";
import { type Lane, statusesToSave } from "./lanes";

export const DEFAULT_BRIEF_POLICY: BriefPolicy = "on_request";

export interface WorkSettings {
  lanes: readonly Lane[];
  /** The folder field as typed. */
  folder: string;
  policy: BriefPolicy;
}

type SettingsApi = Pick<Api, "setProjectStatuses" | "setProjectLocalPath" | "setBriefPolicy">;

/** The folder as stored: the trimmed text, or null when that is empty. */
function folderToSave(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

export async function saveWorkSettings(
  api: SettingsApi,
  project: Pick<Project, "id" | "local_path" | "brief_policy">,
  settings: WorkSettings,
): Promise<void> {
  await api.setProjectStatuses(project.id, statusesToSave(settings.lanes));
  const folder = folderToSave(settings.folder);
  if (folder !== (project.local_path ?? null)) {
    await api.setProjectLocalPath(project.id, folder);
  }
  // A project without a stored policy gets the shown default written.
  if (settings.policy !== project.brief_policy) {
    await api.setBriefPolicy(project.id, settings.policy);
  }
}
