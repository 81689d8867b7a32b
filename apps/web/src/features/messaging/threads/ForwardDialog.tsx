// "Forward message": a copy into another project's chat, one project at a time. Only the last
// project that received a copy carries the "Sent" mark.
import Check from "lucide-solid/icons/check";
import { createMemo, createSignal, For, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import type { Message, Project } from "../../../core/records";
import { assetUrl } from "../../../core/session";
import { useProjects } from "../../../core/shell/projects-context";
import { errorText } from "../../../ui/errors";
import { Modal } from "./Modal";

function ProjectMark(props: { project: Project }) {
  return (
    <Show
      when={assetUrl(props.project.icon_url)}
      fallback={<span class="forward-key">{Array.from(props.project.key).slice(0, 2)}</span>}
    >
      {(src) => <img class="forward-icon" src={src()} alt="" />}
    </Show>
  );
}

export function ForwardDialog(props: { message: Message; projectId: string; onClose(): void }) {
  const projects = useProjects();
  const targets = createMemo(() => projects.projects().filter((p) => p.id !== props.projectId));
  const [running, setRunning] = createSignal<string>();
  const [sentTo, setSentTo] = createSignal<string>();
  const [error, setError] = createSignal<string>();

  async function forward(project: Project) {
    if (running()) return;
    setRunning(project.id);
    setError(undefined);
    try {
      await api.forwardMessage(props.message.id, project.id);
      setSentTo(project.id);
    } catch (failure) {
      setError(errorText(failure, "Could not forward"));
    } finally {
      setRunning(undefined);
    }
  }

  return (
    <Modal
      title="Forward message"
      text="Share a copy into another project's chat, credited to the original author."
      busy={!!running()}
      onClose={props.onClose}
    >
      <Show
        when={targets().length > 0}
        fallback={<p class="thread-empty">No other projects to forward to</p>}
      >
        <ul class="forward-list">
          <For each={targets()}>
            {(project) => (
              <li>
                <button
                  type="button"
                  class="forward-row"
                  disabled={!!running()}
                  onClick={() => void forward(project)}
                >
                  <ProjectMark project={project} />
                  <span class="forward-name">{project.name}</span>
                  <Show when={sentTo() === project.id}>
                    <span class="forward-sent">
                      <Check size={14} aria-hidden="true" /> Sent
                    </span>
                  </Show>
                </button>
              </li>
            )}
          </For>
        </ul>
      </Show>
      <Show when={error()}>
        <p class="form-error" role="alert">
          {error()}
        </p>
      </Show>
      <div class="confirm-buttons">
        <button
          type="button"
          class="btn btn-primary"
          disabled={!!running()}
          onClick={() => props.onClose()}
        >
          Done
        </button>
      </div>
    </Modal>
  );
}
