// The whiteboard editor over a brief: loads the whiteboard bundle on first use, mounts it with
// the brief's scene, and saves the edited scene back to the brief. Closing discards unsaved work.
import X from "lucide-solid/icons/x";
import { createSignal, onCleanup, onMount, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import { theme } from "../../../core/prefs";
import type { Brief } from "../../../core/records";
import type { CanvasHandle } from "../../../whiteboard/contract";
import { Layer } from "./Layer";
import { storedScene } from "./scene";
import { loadWhiteboard } from "./whiteboard";

export function EditorWindow(props: {
  brief: Brief;
  onClose(): void;
  onSaved(brief: Brief): void;
}) {
  const [phase, setPhase] = createSignal<"loading" | "ready" | "failed">("loading");
  const [unsaved, setUnsaved] = createSignal(false);
  const [saving, setSaving] = createSignal(false);
  const [saveFailed, setSaveFailed] = createSignal(false);
  let canvas!: HTMLDivElement;
  let handle: CanvasHandle | undefined;
  let gone = false;

  onMount(async () => {
    try {
      const mountCanvas = await loadWhiteboard();
      if (gone) return;
      handle = mountCanvas(canvas, {
        scene: props.brief.scene ?? {},
        theme: theme(),
        onChange: () => setUnsaved(true),
      });
      setPhase("ready");
    } catch {
      if (!gone) setPhase("failed");
    }
  });
  onCleanup(() => {
    gone = true;
    handle?.unmount();
  });

  async function save(): Promise<void> {
    if (!handle || saving()) return;
    setSaving(true);
    setSaveFailed(false);
    try {
      const saved = await api.updateBrief(props.brief.id, { scene: storedScene(handle.scene()) });
      props.onSaved(saved);
    } catch {
      setSaveFailed(true);
    } finally {
      setSaving(false);
    }
  }

  return (
    <Layer
      label={`Edit — ${props.brief.title}`}
      level={3}
      class="brief-editor"
      keepEscape
      onEscape={() => {
        // Escape never closes the editor or the windows below it.
      }}
    >
      <header class="brief-head">
        <div class="brief-head-text">
          <h2>Edit — {props.brief.title}</h2>
          <p class="brief-muted">Full Excalidraw canvas. Agents read and revise the same scene.</p>
        </div>
        <Show when={unsaved()}>
          <span class="brief-unsaved">unsaved changes</span>
        </Show>
        <button
          type="button"
          class="btn btn-primary"
          disabled={phase() !== "ready" || saving()}
          onClick={() => void save()}
        >
          {saving() ? "Saving…" : "Save to brief"}
        </button>
        <button
          type="button"
          class="icon-btn"
          aria-label="Close editor"
          title="Close editor"
          onClick={() => props.onClose()}
        >
          <X size={18} aria-hidden="true" />
        </button>
      </header>
      <Show when={saveFailed()}>
        <p class="form-error brief-editor-error" role="alert">
          Save failed — try again.
        </p>
      </Show>
      <div class="brief-canvas-area">
        <div class="brief-canvas" ref={canvas} />
        <Show when={phase() === "loading"}>
          <div class="brief-canvas-cover">Loading editor…</div>
        </Show>
        <Show when={phase() === "failed"}>
          <div class="brief-canvas-cover" role="alert">
            Could not load the editor.
          </div>
        </Show>
      </div>
    </Layer>
  );
}
