// Loads the whiteboard bundle (and its style sheet) the first time an editor opens; later
// editors reuse the same module.
import type { MountCanvas } from "../../../whiteboard/contract";

let loading: Promise<MountCanvas> | undefined;

export function loadWhiteboard(): Promise<MountCanvas> {
  loading ??= import("tovra-whiteboard").then((bundle) => bundle.mountCanvas);
  // A failed load may succeed when the next editor opens.
  loading.catch(() => {
    loading = undefined;
  });
  return loading;
}
