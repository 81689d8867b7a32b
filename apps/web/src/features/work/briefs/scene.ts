// The scene as a brief stores it: the editor's elements, state and files in the library's own
// format, without the live collaborators (a Map of who else is drawing, meaningless once saved),
// and in its JSON form, as a server receives it: the editor's state also holds Sets and the like,
// which the device's own store would refuse.
import type { BriefScene, BriefSceneElement } from "../../../core/records";
import type { CanvasScene } from "../../../whiteboard/contract";

export function storedScene(scene: CanvasScene): BriefScene {
  const { collaborators: _dropped, ...appState } = scene.appState;
  return JSON.parse(
    JSON.stringify({
      type: "excalidraw",
      version: 2,
      elements: scene.elements as BriefSceneElement[],
      appState,
      files: scene.files,
    }),
  ) as BriefScene;
}
