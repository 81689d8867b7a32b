import { createSignal, createUniqueId } from "solid-js";
import { api } from "../../../../core/api/facade";
import type { Project } from "../../../../core/records";
import { ColorPicker } from "../../../../ui/ColorPicker";
import { DEFAULT_COLOR } from "../../../../ui/color";
import { errorText } from "../../../../ui/errors";
import { useProjectPage } from "../state";
import { createFeedback } from "./feedback";
import { createProjectFill } from "./fill";
import { SaveActions } from "./SaveActions";
import "../../../../ui/settings-form.css";

const NAME_MAX = 80;

/** The body of `updateProject`: the trimmed name (left out when empty), description and colour. */
function detailsUpdate(name: string, description: string, color: string) {
  const trimmed = name.trim();
  return {
    ...(trimmed === "" ? {} : { name: trimmed }),
    description,
    color: color || "",
  };
}

/** "Project": name, colour and description. */
export function DetailsSection() {
  const state = useProjectPage();
  const ids = { name: createUniqueId(), description: createUniqueId() };
  const [name, setName] = createSignal("");
  const [description, setDescription] = createSignal("");
  const [color, setColor] = createSignal(DEFAULT_COLOR);
  const [saving, setSaving] = createSignal(false);
  const feedback = createFeedback();

  function fill(project: Project | undefined) {
    setName(project?.name ?? "");
    setDescription(project?.description ?? "");
    setColor(project?.color || DEFAULT_COLOR);
  }
  const filling = createProjectFill(state.project, fill, () => [name(), description(), color()]);

  async function save(event: SubmitEvent) {
    event.preventDefault();
    if (saving()) return;
    setSaving(true);
    feedback.clear();
    try {
      await api.updateProject(state.projectId, detailsUpdate(name(), description(), color()));
      await state.reload();
      filling.refill(state.project());
      feedback.succeed();
    } catch (error) {
      feedback.fail(errorText(error, "Save failed"));
    } finally {
      setSaving(false);
    }
  }

  return (
    <section class="pset-section" aria-label="Project">
      <h3>Project</h3>
      <form class="settings-form" onSubmit={save}>
        <div class="settings-row">
          <label class="field settings-grow" for={ids.name}>
            Name
            <input
              id={ids.name}
              class="input"
              required
              maxLength={NAME_MAX}
              value={name()}
              onInput={(e) => setName(e.currentTarget.value)}
            />
          </label>
          <div class="field">
            <span>Project color</span>
            <ColorPicker label="Project color" value={color()} onChange={setColor} />
          </div>
        </div>
        <label class="field" for={ids.description}>
          Description
          <textarea
            id={ids.description}
            class="input settings-textarea"
            rows={2}
            value={description()}
            onInput={(e) => setDescription(e.currentTarget.value)}
          />
        </label>
        <SaveActions feedback={feedback} saving={saving()} />
      </form>
    </section>
  );
}
