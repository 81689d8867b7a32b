// The part of mounting that needs no editor: what goes into the library's restore step.
import type { CanvasTheme } from "./contract";

export interface RestoreInput {
  elements: unknown[];
  appState: Record<string, unknown>;
  files: Record<string, unknown>;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * The stored scene's pieces, made safe for the restore step: a copy of the app state whose
 * `collaborators` entry goes unless it is a Map (a stored one is a plain object the editor would
 * choke on), the theme set, and empty defaults for missing elements and files.
 */
export function restoreInput(scene: unknown, theme: CanvasTheme): RestoreInput {
  const stored = isRecord(scene) ? scene : {};
  const appState: Record<string, unknown> = isRecord(stored.appState) ? { ...stored.appState } : {};
  if (!(appState.collaborators instanceof Map)) delete appState.collaborators;
  appState.theme = theme;
  return {
    elements: Array.isArray(stored.elements) ? stored.elements : [],
    appState,
    files: isRecord(stored.files) ? stored.files : {},
  };
}
