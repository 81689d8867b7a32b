// What the separately built whiteboard bundle offers the rest of the client: one function that
// mounts the editor into an element. Plain types only, so both sides can import them.

export type CanvasTheme = "light" | "dark";

/** A scene as the editor keeps it: its elements, its state and its file map. */
export interface CanvasScene {
  elements: unknown[];
  appState: Record<string, unknown>;
  files: Record<string, unknown>;
}

export interface MountOptions {
  /** A stored scene, or an empty object for a brief without one. */
  scene: unknown;
  theme: CanvasTheme;
  /** Called after every edit with the current scene. */
  onChange(scene: CanvasScene): void;
}

export interface CanvasHandle {
  scene(): CanvasScene;
  /** Removes the editor on the next microtask. */
  unmount(): void;
}

export type MountCanvas = (element: HTMLElement, options: MountOptions) => CanvasHandle;
