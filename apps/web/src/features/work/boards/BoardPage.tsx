// The board at /app/p/:projectId/board: the saved board views as tabs, one lane per status of
// the project with its cards, drag and drop between lanes to change a status, and the work list.
import { A, useParams } from "@solidjs/router";
import Settings from "lucide-solid/icons/settings";
import X from "lucide-solid/icons/x";
import {
  createEffect,
  createMemo,
  createSignal,
  createUniqueId,
  For,
  on,
  onCleanup,
  Show,
} from "solid-js";
import { api } from "../../../core/api/facade";
import { subscribe } from "../../../core/events";
import {
  type Board,
  type Issue,
  type Project,
  projectStatuses,
  type StatusDefinition,
} from "../../../core/records";
import { useDismiss } from "../../../ui/dismiss";
import { LabelChip } from "../../../ui/LabelPicker";
import { PriorityIcon } from "../../../ui/PriorityIcon";
import { StatusDot } from "../../../ui/pickers";
import { priorityInfo } from "../../../ui/priority";
import { LoadingIndicator } from "../../../ui/Spinner";
import { MirrorBadge } from "../issues/badges";
import { quietLoad } from "../project/load";
import { WorkList } from "../todos/WorkList";
import { DRAG_TYPE, issueToMove, laneCards, laneForKey, MOVE_KEYS } from "./rules";
import "./board.css";

export function BoardPage() {
  const params = useParams<{ projectId: string }>();
  return (
    <Show when={params.projectId} keyed>
      {(projectId) => <BoardScreen projectId={projectId} />}
    </Show>
  );
}

function BoardScreen(props: { projectId: string }) {
  const project = quietLoad(() => api.getProject(props.projectId));
  const boards = quietLoad(() => api.listBoards(props.projectId));
  const [selectedId, setSelectedId] = createSignal<string>();
  const views = (): Board[] => boards.value()?.boards ?? [];
  const selected = createMemo(() => views().find((b) => b.id === selectedId()));

  const [issues, setIssues] = createSignal<Issue[]>([]);
  let latest = 0;
  async function loadIssues() {
    const mine = ++latest;
    const filters = selected()?.filters;
    try {
      const answer = await api.listIssues(props.projectId, filters);
      if (mine === latest) setIssues([...answer.issues]);
    } catch {
      // Keeps the cards it had.
    }
  }
  // Again whenever the project, the selected view or its filters change.
  createEffect(
    on(
      () => [project.value(), JSON.stringify(selected()?.filters ?? null)],
      () => {
        if (project.value()) void loadIssues();
      },
    ),
  );

  const unsubscribe = subscribe((event) => {
    if (event.project_id === props.projectId && event.type.startsWith("issue.")) {
      void loadIssues();
    }
  });
  onCleanup(unsubscribe);

  async function deleteView(view: Board) {
    try {
      await api.deleteBoard(props.projectId, view.id);
      if (selectedId() === view.id) setSelectedId(undefined);
      await boards.reload();
    } catch {
      // The tabs stay as they were.
    }
  }

  async function drop(laneId: string, droppedId: string, refocus = false) {
    const issue = issueToMove(issues(), droppedId, laneId);
    if (!issue) return;
    try {
      await api.updateIssue(issue.id, { status: laneId });
      await loadIssues();
      // A card moved from the keyboard keeps the focus in its new lane.
      if (refocus)
        document.querySelector<HTMLElement>(`[data-issue-id="${CSS.escape(issue.id)}"]`)?.focus();
    } catch {
      // The card stays where it was.
    }
  }

  return (
    <div class="board-page">
      <header class="board-head">
        <A class="btn btn-ghost" href={`/app/p/${props.projectId}`}>
          Chat
        </A>
        <Show when={project.value()}>{(p) => <ProjectName project={p()} />}</Show>
        <nav class="board-tabs" aria-label="Board views">
          <button
            type="button"
            class="board-tab"
            aria-pressed={selectedId() === undefined}
            onClick={() => setSelectedId(undefined)}
          >
            Board
          </button>
          <For each={views()}>
            {(view) => (
              <span
                class="board-tab board-view-tab"
                classList={{ selected: selectedId() === view.id }}
              >
                <button
                  type="button"
                  class="board-tab-name"
                  aria-pressed={selectedId() === view.id}
                  onClick={() => setSelectedId(view.id)}
                >
                  {view.name}
                </button>
                <button
                  type="button"
                  class="board-tab-delete"
                  aria-label={`Delete board ${view.name}`}
                  title={`Delete board ${view.name}`}
                  onClick={() => void deleteView(view)}
                >
                  <X size={12} aria-hidden="true" />
                </button>
              </span>
            )}
          </For>
          <NewView projectId={props.projectId} onSaved={boards.reload} />
        </nav>
        <span class="board-gap" />
        <A
          class="icon-btn"
          href={`/app/p/${props.projectId}?view=settings`}
          aria-label="Project settings"
          title={"Project settings\nIssue lanes, linked folder, brief policy, repos and webhooks."}
        >
          <Settings size={16} aria-hidden="true" />
        </A>
      </header>
      <Show when={project.value()} fallback={<LoadingIndicator />}>
        {(p) => (
          // biome-ignore lint/a11y/noNoninteractiveTabindex: the row scrolls sideways, so it takes focus for the keyboard to scroll it
          <section class="board-lanes" aria-label="Lanes" tabIndex={0}>
            <For each={projectStatuses(p())}>
              {(status) => (
                <Lane
                  projectId={props.projectId}
                  status={status}
                  cards={laneCards(issues(), status.id)}
                  onDrop={(id) => void drop(status.id, id)}
                  onKeyMove={(id, event) => {
                    const laneIds = projectStatuses(p()).map((s) => s.id);
                    const target = laneForKey(laneIds, status.id, event);
                    if (!target) return;
                    event.preventDefault();
                    void drop(target, id, true);
                  }}
                />
              )}
            </For>
          </section>
        )}
      </Show>
      <WorkList projectId={props.projectId} />
    </div>
  );
}

function ProjectName(props: { project: Project }) {
  return (
    <span class="board-project">
      <span
        class="dot"
        style={{ background: props.project.color || "var(--accent)" }}
        aria-hidden="true"
      />
      <h1 class="board-project-name">{props.project.name}</h1>
      <span class="mono muted">{props.project.key}</span>
    </span>
  );
}

function NewView(props: { projectId: string; onSaved: () => Promise<void> }) {
  const [naming, setNaming] = createSignal(false);
  const [name, setName] = createSignal("");
  const fieldId = createUniqueId();
  useDismiss(() => setNaming(false), naming);

  async function save() {
    const trimmed = name().trim();
    if (!trimmed) return;
    try {
      await api.createBoard(props.projectId, { name: trimmed, filters: {} });
      setName("");
      setNaming(false);
      await props.onSaved();
    } catch {
      // The tabs stay as they were.
    }
  }

  return (
    <Show
      when={naming()}
      fallback={
        <button
          type="button"
          class="board-tab board-new"
          title="Save this board as a named view"
          onClick={() => setNaming(true)}
        >
          + Board
        </button>
      }
    >
      <form
        class="board-new-form"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <label class="visually-hidden" for={fieldId}>
          Board name
        </label>
        <input
          id={fieldId}
          ref={(field) => queueMicrotask(() => field.focus())}
          class="input"
          placeholder="Board name"
          value={name()}
          onInput={(event) => setName(event.currentTarget.value)}
        />
        <button type="submit" class="btn">
          Save
        </button>
      </form>
    </Show>
  );
}

function Lane(props: {
  projectId: string;
  status: StatusDefinition;
  cards: Issue[];
  onDrop: (issueId: string) => void;
  onKeyMove: (issueId: string, event: KeyboardEvent) => void;
}) {
  const [over, setOver] = createSignal(false);
  return (
    <section
      class="board-lane"
      classList={{ closed: props.status.closed === true, over: over() }}
      aria-label={props.status.label}
      onDragOver={(event) => {
        event.preventDefault();
        if (event.dataTransfer) event.dataTransfer.dropEffect = "move";
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(event) => {
        event.preventDefault();
        setOver(false);
        props.onDrop(event.dataTransfer?.getData(DRAG_TYPE) ?? "");
      }}
    >
      <h2 class="board-lane-head">
        <StatusDot color={props.status.color} />
        <span>{props.status.label}</span>
        <span class="board-lane-count">{props.cards.length}</span>
      </h2>
      <ul class="board-cards">
        <For each={props.cards}>
          {(issue) => (
            <li>
              <A
                class="board-card"
                href={`/app/p/${props.projectId}/i/${issue.id}`}
                draggable="true"
                data-issue-id={issue.id}
                aria-keyshortcuts={MOVE_KEYS}
                title="Drag to another lane, or Alt+← / Alt+→"
                onKeyDown={(event) => props.onKeyMove(issue.id, event)}
                onDragStart={(event) => {
                  event.dataTransfer?.setData(DRAG_TYPE, issue.id);
                  if (event.dataTransfer) event.dataTransfer.effectAllowed = "move";
                }}
              >
                <span class="board-card-top">
                  <span class="mono board-card-key">{issue.key}</span>
                  <span title={`Priority: ${priorityInfo(issue.priority).label}`}>
                    <PriorityIcon priority={issue.priority} />
                  </span>
                  <Show when={issue.github}>{(mirror) => <MirrorBadge mirror={mirror()} />}</Show>
                </span>
                <span class="board-card-title">{issue.title}</span>
                <Show when={issue.labels.length > 0}>
                  <span class="label-chips">
                    <For each={issue.labels.slice(0, 3)}>
                      {(label) => <LabelChip label={label} />}
                    </For>
                  </span>
                </Show>
              </A>
            </li>
          )}
        </For>
      </ul>
    </section>
  );
}
