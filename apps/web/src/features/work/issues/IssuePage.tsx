// The issue page at /app/p/:projectId/i/:issueId: header with the project link and key, the
// editable title, description, agent reviews, activity and the issue's own chat, and a side
// column of pickers. Every change goes through one update routine. A notice handed over by the
// page that sent the user here (a conversion whose GitHub push failed) shows above the header.
import { A, useLocation, useParams } from "@solidjs/router";
import {
  createEffect,
  createMemo,
  createSignal,
  Match,
  on,
  onCleanup,
  Show,
  Switch,
} from "solid-js";
import { api } from "../../../core/api/facade";
import type { IssueUpdate } from "../../../core/api/types";
import { relativeTime } from "../../../core/display";
import { subscribe } from "../../../core/events";
import {
  type Issue,
  type IssueActivity,
  type Label,
  projectStatuses,
  type WorkspaceMember,
} from "../../../core/records";
import { FormError } from "../../../ui/errors";
import { LabelChip, LabelPicker } from "../../../ui/LabelPicker";
import { AssigneePicker, PriorityPicker, StatusPicker } from "../../../ui/pickers";
import { LoadingIndicator } from "../../../ui/Spinner";
import { PushControl } from "../../integrations/github/PushControl";
import { ProjectChat } from "../../messaging/conversation/ProjectChat";
import { RenderedText } from "../../messaging/render/RenderedText";
import { quietLoad } from "../project/load";
import { ActivityList, localDateTime } from "./ActivityList";
import { MirrorBadge } from "./badges";
import { IssueReviews } from "./IssueReviews";
import { IssueTitle } from "./IssueTitle";
import { createIssueUpdater } from "./update";
import "./issue.css";

export interface IssuePageArrival {
  notice?: string;
}

export function IssuePage() {
  const params = useParams<{ projectId: string; issueId: string }>();
  const location = useLocation<IssuePageArrival>();
  const notice = () => {
    const state = location.state;
    return state && typeof state.notice === "string" ? state.notice : undefined;
  };
  return (
    <section class="issue-page">
      <Show when={notice()}>
        <p class="form-error" role="alert">
          {notice()}
        </p>
      </Show>
      <Show when={params.issueId} keyed>
        {(issueId) => <IssueScreen projectId={params.projectId} issueId={issueId} />}
      </Show>
    </section>
  );
}

interface IssueAnswer {
  issue: Issue;
  activity: IssueActivity[];
}

function IssueScreen(props: { projectId: string; issueId: string }) {
  // Not compared: the local store may answer with the record it changed in place.
  const [answer, setAnswer] = createSignal<IssueAnswer | undefined>(undefined, { equals: false });
  const [failed, setFailed] = createSignal(false);
  let latest = 0;
  async function loadIssue(): Promise<void> {
    const mine = ++latest;
    try {
      const next = await api.getIssue(props.issueId);
      if (mine === latest) setAnswer(next);
    } catch {
      if (mine === latest && !answer()) setFailed(true);
    }
  }

  // Everything the page shows is asked for at once.
  void loadIssue();
  const project = quietLoad(() => api.getProject(props.projectId));
  const reviews = quietLoad(() => api.issueReviews(props.issueId));
  // The project's labels, and those made in the picker since.
  const labelLoad = quietLoad(() => api.listLabels(props.projectId));
  const [madeHere, setMadeHere] = createSignal<Label[]>([]);
  const labels = () => [...(labelLoad.value()?.labels ?? []), ...madeHere()];
  // The thread's conversation: undefined while it loads, null when it could not be found.
  const [conversation, setConversation] = createSignal<{ id: string } | null>();
  void (async () => {
    try {
      setConversation(await api.getIssueConversation(props.issueId));
    } catch {
      setConversation(null);
    }
  })();
  const [members, setMembers] = createSignal<WorkspaceMember[]>([]);
  createEffect(
    on(
      () => project.value()?.workspace_id,
      (workspaceId) => {
        if (!workspaceId) return;
        void (async () => {
          try {
            setMembers((await api.listWorkspaceMembers(workspaceId)).members);
          } catch {
            // The picker offers "Unassigned" and the current assignee.
          }
        })();
      },
    ),
  );

  const unsubscribe = subscribe((event) => {
    if (event.project_id !== props.projectId) return;
    if (event.type.startsWith("issue.")) void loadIssue();
  });
  onCleanup(unsubscribe);

  const updater = createIssueUpdater(
    (fields: IssueUpdate) => api.updateIssue(props.issueId, fields),
    loadIssue,
  );
  const statuses = createMemo(() => projectStatuses(project.value()));

  return (
    <Switch>
      <Match when={answer()}>
        {(loaded) => {
          const issue = () => loaded().issue;
          const labelIds = () => issue().labels.map((l) => l.id);
          return (
            <>
              <header class="issue-head">
                <nav class="issue-crumbs" aria-label="Issue">
                  <A class="issue-project-link" href={`/app/p/${props.projectId}`}>
                    {project.value()?.name ?? "Project"}
                  </A>
                  <span class="muted" aria-hidden="true">
                    /
                  </span>
                  <span class="issue-key mono">{issue().key}</span>
                  <Show
                    when={issue().github}
                    fallback={
                      <PushControl
                        projectId={props.projectId}
                        issueId={props.issueId}
                        onPushed={() => void loadIssue()}
                      />
                    }
                  >
                    {(mirror) => <MirrorBadge mirror={mirror()} />}
                  </Show>
                </nav>
                <IssueTitle
                  title={issue().title}
                  disabled={updater.busy()}
                  onSave={(title) => void updater.change({ title })}
                />
              </header>
              <div class="issue-columns">
                <div class="issue-main">
                  <section class="issue-section" aria-label="Description">
                    <h2 class="issue-section-title">Description</h2>
                    <Show
                      when={issue().description.trim()}
                      fallback={<p class="muted">No description</p>}
                    >
                      <RenderedText text={issue().description} projectId={props.projectId} />
                    </Show>
                  </section>
                  <IssueReviews
                    projectId={props.projectId}
                    reviews={reviews.value()?.reviews ?? []}
                  />
                  <section class="issue-section" aria-label="Activity">
                    <h2 class="issue-section-title">Activity</h2>
                    <ActivityList entries={loaded().activity} />
                  </section>
                  <section class="issue-section issue-thread" aria-label="Thread">
                    <h2 class="issue-section-title">Thread</h2>
                    <Switch>
                      <Match when={conversation() === null}>
                        <p class="muted">Could not load thread</p>
                      </Match>
                      <Match when={conversation()}>
                        {(found) => (
                          <ProjectChat projectId={props.projectId} conversationId={found().id} />
                        )}
                      </Match>
                      <Match when={conversation() === undefined}>
                        <LoadingIndicator />
                      </Match>
                    </Switch>
                  </section>
                </div>
                <aside class="issue-side" aria-label="Issue details">
                  <Field name="Status">
                    <StatusPicker
                      statuses={statuses()}
                      value={issue().status}
                      disabled={updater.busy()}
                      onChange={(status) => void updater.change({ status })}
                    />
                  </Field>
                  <Field name="Priority">
                    <PriorityPicker
                      value={issue().priority}
                      disabled={updater.busy()}
                      onChange={(priority) => void updater.change({ priority })}
                    />
                  </Field>
                  <Field name="Assignee">
                    <AssigneePicker
                      members={members()}
                      value={issue().assignee?.id}
                      name={issue().assignee?.name}
                      disabled={updater.busy()}
                      onChange={(assignee_id) => void updater.change({ assignee_id })}
                    />
                  </Field>
                  <Field name="Labels">
                    <Show when={issue().labels.length > 0}>
                      <div class="label-chips">
                        {issue().labels.map((label) => (
                          <LabelChip label={label} />
                        ))}
                      </div>
                    </Show>
                    <LabelPicker
                      projectId={props.projectId}
                      labels={labels()}
                      value={labelIds()}
                      chips={false}
                      disabled={updater.busy()}
                      onChange={(label_ids) => void updater.change({ label_ids })}
                      onCreated={(label) => setMadeHere((list) => [...list, label])}
                    />
                  </Field>
                  <Field name="Created">
                    <span title={localDateTime(issue().created_at)}>
                      {relativeTime(issue().created_at)}
                    </span>
                  </Field>
                  <Field name="Updated">
                    <span title={localDateTime(issue().updated_at)}>
                      {relativeTime(issue().updated_at)}
                    </span>
                  </Field>
                  <FormError text={updater.error()} />
                </aside>
              </div>
            </>
          );
        }}
      </Match>
      <Match when={failed()}>
        <p class="muted">Issue not found</p>
      </Match>
      <Match when={true}>
        <LoadingIndicator />
      </Match>
    </Switch>
  );
}

function Field(props: { name: string; children: import("solid-js").JSX.Element }) {
  return (
    <div class="issue-field">
      <h3 class="issue-field-name">{props.name}</h3>
      {props.children}
    </div>
  );
}
