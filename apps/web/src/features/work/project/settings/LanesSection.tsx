import X from "lucide-solid/icons/x";
import { createSignal, createUniqueId, For, Index } from "solid-js";
import { isApiClientError } from "../../../../core/api/error";
import { api } from "../../../../core/api/facade";
import { type BriefPolicy, type Project, projectStatuses } from "../../../../core/records";
import { ColorPicker } from "../../../../ui/ColorPicker";
import { errorText } from "../../../../ui/errors";
import {
  addLane,
  canAddLane,
  canRemoveLane,
  type Lane,
  lanesFrom,
  relabelLane,
  removeLane,
} from "../lanes";
import { DEFAULT_BRIEF_POLICY, saveWorkSettings } from "../save-settings";
import { useProjectPage } from "../state";
import { createFeedback } from "./feedback";
import { createProjectFill } from "./fill";
import { SaveActions } from "./SaveActions";
import "../../../../ui/settings-form.css";

const POLICY_OPTIONS: { value: BriefPolicy; label: string }[] = [
  { value: "on_request", label: "On request — agents explain when asked" },
  { value: "pre_merge", label: "Pre-merge — expected before approvals" },
  { value: "never", label: "Never — briefs disabled" },
];

/** Issue lanes, the linked folder and the brief policy, saved together. */
export function LanesSection() {
  const state = useProjectPage();
  const ids = { folder: createUniqueId(), policy: createUniqueId() };
  const [lanes, setLanes] = createSignal<Lane[]>([]);
  const [folder, setFolder] = createSignal("");
  const [policy, setPolicy] = createSignal<BriefPolicy>(DEFAULT_BRIEF_POLICY);
  const [saving, setSaving] = createSignal(false);
  const feedback = createFeedback();

  function fill(project: Project | undefined) {
    setLanes(lanesFrom(projectStatuses(project)));
    setFolder(project?.local_path ?? "");
    setPolicy(project?.brief_policy ?? DEFAULT_BRIEF_POLICY);
  }
  const filling = createProjectFill(state.project, fill, () => [lanes(), folder(), policy()]);

  const change = (index: number, patch: Partial<Lane>) =>
    setLanes((list) => list.map((lane, i) => (i === index ? { ...lane, ...patch } : lane)));

  async function save(event: SubmitEvent) {
    event.preventDefault();
    const project = state.project();
    if (saving() || !project) return;
    setSaving(true);
    feedback.clear();
    try {
      await saveWorkSettings(api, project, { lanes: lanes(), folder: folder(), policy: policy() });
      await state.reload();
      filling.refill(state.project());
      feedback.succeed();
    } catch (error) {
      // Only the API's own errors name what failed here.
      const fallback = "Could not save settings";
      feedback.fail(isApiClientError(error) ? errorText(error, fallback) : fallback);
    } finally {
      setSaving(false);
    }
  }

  return (
    <section class="pset-section" aria-label="Issue lanes">
      <form class="settings-form" onSubmit={save}>
        <h3>Issue lanes</h3>
        <ol class="lane-list">
          <Index each={lanes()}>
            {(lane, index) => (
              <li class="lane-row">
                <ColorPicker
                  label={`Color for ${lane().label}`}
                  value={lane().color}
                  onChange={(color) => change(index, { color })}
                />
                <input
                  class="input lane-label"
                  aria-label="Lane label"
                  value={lane().label}
                  onInput={(e) => change(index, { label: e.currentTarget.value })}
                  onChange={(e) =>
                    setLanes((list) => relabelLane(list, index, e.currentTarget.value))
                  }
                />
                <span class="lane-id mono muted">{lane().id}</span>
                <label class="lane-closed" title="Terminal state — maps to GitHub 'closed'">
                  <input
                    type="checkbox"
                    checked={lane().closed}
                    onChange={(e) => change(index, { closed: e.currentTarget.checked })}
                  />
                  closed
                </label>
                <button
                  type="button"
                  class="icon-btn"
                  aria-label={`Remove ${lane().label}`}
                  title={`Remove ${lane().label}`}
                  disabled={!canRemoveLane(lanes())}
                  onClick={() => setLanes((list) => removeLane(list, index))}
                >
                  <X size={16} />
                </button>
              </li>
            )}
          </Index>
        </ol>
        <div>
          <button
            type="button"
            class="btn"
            disabled={!canAddLane(lanes())}
            onClick={() => setLanes((list) => addLane(list))}
          >
            Add lane
          </button>
        </div>
        <p class="settings-note">
          Reordering isn't supported yet; lanes appear in this order on the board. Deleting a lane
          leaves its issues invisible until they're moved via the issue page.
        </p>

        <h3>Linked folder</h3>
        <label class="field" for={ids.folder}>
          Local folder path
          <input
            id={ids.folder}
            class="input mono"
            placeholder="/path/to/repo on the server host"
            value={folder()}
            onInput={(e) => setFolder(e.currentTarget.value)}
          />
        </label>
        <p class="settings-note">
          Lets chat mention local files with @file: and gives agents the file:read tools. Path must
          exist on the machine running the Tovra server.
        </p>

        <h3>Visual briefs</h3>
        <label class="field" for={ids.policy}>
          Brief policy
          <select
            id={ids.policy}
            class="input"
            value={policy()}
            onChange={(e) => setPolicy(e.currentTarget.value as BriefPolicy)}
          >
            <For each={POLICY_OPTIONS}>
              {(option) => <option value={option.value}>{option.label}</option>}
            </For>
          </select>
        </label>
        <p class="settings-note">
          Controls when agents should post Excalidraw-style diagrams explaining their work. Agents
          read this through the get_brief_policy tool.
        </p>

        <SaveActions feedback={feedback} saving={saving()} />
      </form>
    </section>
  );
}
