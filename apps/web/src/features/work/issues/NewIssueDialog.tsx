// The new-issue dialog: title, description and the four pickers; on success the client moves
// to the new issue.
import { useNavigate } from "@solidjs/router";
import { createSignal, createUniqueId } from "solid-js";
import { api } from "../../../core/api/facade";
import type { CreateIssueInput } from "../../../core/api/types";
import {
  type Label,
  type Project,
  projectStatuses,
  type WorkspaceMember,
} from "../../../core/records";
import { errorText } from "../../../ui/errors";
import { LabelPicker } from "../../../ui/LabelPicker";
import { AssigneePicker, PriorityPicker, StatusPicker } from "../../../ui/pickers";
import { Modal, ModalFormFoot } from "../../messaging/threads/Modal";
import { TITLE_MAX } from "./IssueTitle";
import "./issue.css";

export const DESCRIPTION_MAX = 20000;

export interface NewIssueFields {
  title: string;
  description: string;
  status: string;
  priority: string;
  assignee: string | null;
  labels: string[];
}

/** What `createIssue` is sent: optional members only when they say something. */
export function createIssueBody(fields: NewIssueFields): CreateIssueInput {
  const description = fields.description.trim();
  return {
    title: fields.title.trim(),
    ...(description && { description }),
    status: fields.status,
    priority: fields.priority,
    ...(fields.assignee && { assignee_id: fields.assignee }),
    ...(fields.labels.length > 0 && { label_ids: fields.labels }),
  };
}

export function NewIssueDialog(props: { project: Project; onClose: () => void }) {
  const navigate = useNavigate();
  const [title, setTitle] = createSignal("");
  const [description, setDescription] = createSignal("");
  const [status, setStatus] = createSignal("backlog");
  const [priority, setPriority] = createSignal("none");
  const [assignee, setAssignee] = createSignal<string | null>(null);
  const [chosenLabels, setChosenLabels] = createSignal<string[]>([]);
  const [labels, setLabels] = createSignal<Label[]>([]);
  const [members, setMembers] = createSignal<WorkspaceMember[]>([]);
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal("");
  const titleId = createUniqueId();
  const descriptionId = createUniqueId();
  let titleField: HTMLInputElement | undefined;

  // Loaded while the dialog is open; a failure leaves the pickers with what they have.
  void (async () => {
    try {
      setLabels((await api.listLabels(props.project.id)).labels);
    } catch {}
  })();
  void (async () => {
    try {
      setMembers((await api.listWorkspaceMembers(props.project.workspace_id)).members);
    } catch {}
  })();

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    if (title().trim() === "" || pending()) return;
    setPending(true);
    setError("");
    try {
      const issue = await api.createIssue(
        props.project.id,
        createIssueBody({
          title: title(),
          description: description(),
          status: status(),
          priority: priority(),
          assignee: assignee(),
          labels: chosenLabels(),
        }),
      );
      props.onClose();
      navigate(`/app/p/${props.project.id}/i/${issue.id}`);
    } catch (err) {
      setError(errorText(err, "Could not create issue"));
    } finally {
      setPending(false);
    }
  }

  return (
    <Modal
      title="New issue"
      busy={pending()}
      class="new-issue"
      initialFocus={() => titleField}
      onClose={props.onClose}
    >
      <form class="new-issue-form" onSubmit={submit}>
        <label class="field" for={titleId}>
          <span>Issue title</span>
          <input
            id={titleId}
            ref={titleField}
            class="input"
            required
            maxLength={TITLE_MAX}
            value={title()}
            onInput={(event) => setTitle(event.currentTarget.value)}
          />
        </label>
        <label class="field" for={descriptionId}>
          <span>Description (markdown)</span>
          <textarea
            id={descriptionId}
            class="input"
            rows={5}
            maxLength={DESCRIPTION_MAX}
            value={description()}
            onInput={(event) => setDescription(event.currentTarget.value)}
          />
        </label>
        <div class="new-issue-pickers">
          <div class="issue-field">
            <span class="issue-field-name">Status</span>
            <StatusPicker
              statuses={projectStatuses(props.project)}
              value={status()}
              onChange={setStatus}
            />
          </div>
          <div class="issue-field">
            <span class="issue-field-name">Priority</span>
            <PriorityPicker value={priority()} onChange={setPriority} />
          </div>
          <div class="issue-field">
            <span class="issue-field-name">Assignee</span>
            <AssigneePicker members={members()} value={assignee()} onChange={setAssignee} />
          </div>
        </div>
        <div class="issue-field">
          <span class="issue-field-name">Labels</span>
          <LabelPicker
            projectId={props.project.id}
            labels={labels()}
            value={chosenLabels()}
            onChange={setChosenLabels}
            onCreated={(label) => setLabels((list) => [...list, label])}
          />
        </div>
        <ModalFormFoot
          error={error()}
          pending={pending()}
          submitLabel="Create issue"
          pendingLabel="Creating..."
          onCancel={props.onClose}
        />
      </form>
    </Modal>
  );
}
