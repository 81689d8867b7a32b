// The project's issue list in the side panel: chips, a title filter, saved views, the "Local"
// and "GitHub" groups, a keyboard path (j/k/arrows, Enter, c) and the new-issue dialog.
import { A, useNavigate } from "@solidjs/router";
import FolderGit2 from "lucide-solid/icons/folder-git-2";
import HardDrive from "lucide-solid/icons/hard-drive";
import X from "lucide-solid/icons/x";
import {
  createMemo,
  createSignal,
  createUniqueId,
  For,
  type JSX,
  Match,
  onCleanup,
  onMount,
  Show,
  Switch,
} from "solid-js";
import { api } from "../../../core/api/facade";
import { useSession } from "../../../core/auth/session-context";
import { subscribe } from "../../../core/events";
import {
  type Issue,
  type Project,
  projectStatuses,
  resolveStatus,
  type SavedFilter,
} from "../../../core/records";
import { assetUrl } from "../../../core/session";
import { Avatar } from "../../../ui/Avatar";
import { useDismiss } from "../../../ui/dismiss";
import { LabelChip } from "../../../ui/LabelPicker";
import { PriorityIcon } from "../../../ui/PriorityIcon";
import { StatusDot } from "../../../ui/pickers";
import { priorityInfo } from "../../../ui/priority";
import { LoadingIndicator } from "../../../ui/Spinner";
import { MirrorBadge } from "./badges";
import {
  CHIPS,
  type Chip,
  filterIssues,
  keyIgnored,
  movedSelection,
  savedViewChanges,
} from "./list-rules";
import { NewIssueDialog } from "./NewIssueDialog";
import "./issue-list.css";

export function IssueList(props: { project: Project }) {
  const session = useSession();
  const navigate = useNavigate();
  const projectId = () => props.project.id;

  const [issues, setIssues] = createSignal<Issue[]>();
  const [failed, setFailed] = createSignal(false);
  let latest = 0;
  async function loadIssues() {
    const mine = ++latest;
    try {
      const answer = await api.listIssues(projectId());
      if (mine === latest) {
        setIssues([...answer.issues]);
        setFailed(false);
      }
    } catch {
      if (mine === latest && !issues()) setFailed(true);
    }
  }
  const [views, setViews] = createSignal<SavedFilter[]>([]);
  async function loadViews() {
    try {
      setViews([...(await api.listSavedFilters(projectId())).filters]);
    } catch {
      // Keeps the views it had.
    }
  }
  void loadIssues();
  void loadViews();

  const unsubscribe = subscribe((event) => {
    if (event.project_id === projectId() && event.type.startsWith("issue.")) void loadIssues();
  });
  onCleanup(unsubscribe);

  const [chip, setChip] = createSignal<Chip>("all");
  const [query, setQuery] = createSignal("");
  const [selected, setSelected] = createSignal(0);
  const [dialogOpen, setDialogOpen] = createSignal(false);
  const statuses = createMemo(() => projectStatuses(props.project));
  const shown = createMemo(() =>
    filterIssues(issues() ?? [], chip(), query(), statuses(), session.user()?.id),
  );
  const local = () => shown().filter((i) => !i.github);
  const mirrored = () => shown().filter((i) => i.github?.kind === "issue");
  const selectedIssue = () => shown()[selected()];

  function choose(next: { chip?: Chip; q?: string }) {
    if (next.chip !== undefined) setChip(next.chip);
    if (next.q !== undefined) setQuery(next.q);
    setSelected(0);
  }

  const rows = new Map<string, HTMLElement>();
  const onKey = (event: KeyboardEvent) => {
    if (keyIgnored(event, dialogOpen())) return;
    const moved = movedSelection(selected(), event.key, shown().length);
    if (moved !== undefined) {
      event.preventDefault();
      setSelected(moved);
      const id = selectedIssue()?.id;
      if (id) rows.get(id)?.scrollIntoView({ block: "nearest" });
    } else if (event.key === "Enter") {
      const issue = selectedIssue();
      if (!issue) return;
      event.preventDefault();
      navigate(`/app/p/${projectId()}/i/${issue.id}`);
    } else if (event.key === "c") {
      event.preventDefault();
      setDialogOpen(true);
    }
  };
  onMount(() => document.addEventListener("keydown", onKey));
  onCleanup(() => document.removeEventListener("keydown", onKey));

  const filterId = createUniqueId();

  function Row(rowProps: { issue: Issue }) {
    const issue = () => rowProps.issue;
    const status = () => resolveStatus(issue().status, statuses());
    const priority = () => priorityInfo(issue().priority);
    return (
      <li
        ref={(el) => rows.set(issue().id, el)}
        class="issue-row"
        classList={{ selected: selectedIssue()?.id === issue().id }}
        onMouseEnter={() => {
          const at = shown().indexOf(issue());
          if (at >= 0) setSelected(at);
        }}
      >
        <A class="issue-row-link" href={`/app/p/${projectId()}/i/${issue().id}`}>
          <span class="issue-row-key mono">{issue().key}</span>
          <span class="issue-row-title">{issue().title}</span>
        </A>
        <span class="issue-row-meta">
          <Show when={issue().github}>{(mirror) => <MirrorBadge mirror={mirror()} />}</Show>
          <For each={issue().labels.slice(0, 3)}>{(label) => <LabelChip label={label} />}</For>
          <span
            class="issue-row-priority"
            title={`Priority: ${priority().label}\nHow urgent this issue is — set on the issue page.`}
          >
            <PriorityIcon priority={priority().value} />
            <Show when={priority().value !== "none"}>{priority().label}</Show>
          </span>
          <span class="issue-row-status">
            <StatusDot color={status().color} />
            {status().label}
          </span>
          <span class="issue-row-assignee">
            <Show when={issue().assignee} fallback="Unassigned">
              {(person) => (
                <>
                  <Avatar name={person().name} src={assetUrl(person().avatar_url)} size={18} />
                  {person().name}
                </>
              )}
            </Show>
          </span>
        </span>
      </li>
    );
  }

  return (
    <div class="issue-list">
      <div class="issue-list-tools">
        <fieldset class="issue-chips">
          <legend class="visually-hidden">Show</legend>
          <For each={CHIPS}>
            {(entry) => (
              <button
                type="button"
                class="chip"
                aria-pressed={chip() === entry.value}
                onClick={() => choose({ chip: entry.value })}
              >
                {entry.label}
              </button>
            )}
          </For>
        </fieldset>
        <label class="visually-hidden" for={filterId}>
          Filter by title
        </label>
        <input
          id={filterId}
          class="input issue-filter"
          placeholder="Filter by title"
          value={query()}
          onInput={(event) => choose({ q: event.currentTarget.value })}
        />
        <button
          type="button"
          class="btn btn-primary"
          title={"New issue\nCreates a local Tovra issue — press c anywhere in this list."}
          onClick={() => setDialogOpen(true)}
        >
          New issue
        </button>
      </div>
      <SavedViews
        projectId={projectId()}
        views={views()}
        chip={chip()}
        query={query()}
        onApply={(view) => choose(savedViewChanges(view))}
        onChanged={loadViews}
      />
      <Switch>
        <Match when={issues()}>
          <Show when={shown().length > 0} fallback={<p class="muted">No issues match</p>}>
            <Group
              label="Local"
              icon={<HardDrive size={14} aria-hidden="true" />}
              hint="Created in Tovra — these exist only here, not on GitHub."
              issues={local()}
              row={(issue) => <Row issue={issue} />}
            />
            <Group
              label="GitHub"
              icon={<FolderGit2 size={14} aria-hidden="true" />}
              hint="Mirrored from the linked repository — pull requests are under the Pull requests icon."
              issues={mirrored()}
              row={(issue) => <Row issue={issue} />}
            />
          </Show>
        </Match>
        <Match when={failed()}>
          <p class="muted">Could not load issues</p>
        </Match>
        <Match when={true}>
          <LoadingIndicator />
        </Match>
      </Switch>
      <p class="issue-list-keys muted">j/k or arrows to move · Enter to open · c for a new issue</p>
      <Show when={dialogOpen()}>
        <NewIssueDialog
          project={props.project}
          onClose={() => {
            setDialogOpen(false);
            void loadIssues();
          }}
        />
      </Show>
    </div>
  );
}

function Group(props: {
  label: string;
  icon: JSX.Element;
  hint: string;
  issues: Issue[];
  row: (issue: Issue) => JSX.Element;
}) {
  return (
    <Show when={props.issues.length > 0}>
      <section class="issue-group" aria-label={props.label}>
        <h3 class="issue-group-head" title={props.hint}>
          {props.icon}
          <span>{props.label}</span>
          <span class="issue-group-count">{props.issues.length}</span>
        </h3>
        <ul class="issue-rows">
          <For each={props.issues}>{(issue) => props.row(issue)}</For>
        </ul>
      </section>
    </Show>
  );
}

function SavedViews(props: {
  projectId: string;
  views: SavedFilter[];
  chip: Chip;
  query: string;
  onApply: (view: SavedFilter) => void;
  onChanged: () => Promise<void>;
}) {
  const [naming, setNaming] = createSignal(false);
  const [name, setName] = createSignal("");
  const nameId = createUniqueId();
  useDismiss(() => setNaming(false), naming);

  async function save() {
    const trimmed = name().trim();
    if (!trimmed) return;
    try {
      await api.createSavedFilter(props.projectId, {
        name: trimmed,
        filters: { chip: props.chip, q: props.query },
      });
      setName("");
      setNaming(false);
      await props.onChanged();
    } catch {
      // The field stays open with the name, so it can be tried again.
    }
  }

  async function remove(view: SavedFilter) {
    try {
      await api.deleteSavedFilter(props.projectId, view.id);
    } finally {
      await props.onChanged();
    }
  }

  return (
    <div class="saved-views">
      <For each={props.views}>
        {(view) => (
          <span class="saved-view">
            <button type="button" class="saved-view-name" onClick={() => props.onApply(view)}>
              {view.name}
            </button>
            <button
              type="button"
              class="saved-view-delete"
              aria-label={`Delete filter ${view.name}`}
              title={`Delete filter ${view.name}`}
              onClick={() => void remove(view)}
            >
              <X size={12} aria-hidden="true" />
            </button>
          </span>
        )}
      </For>
      <Show
        when={naming()}
        fallback={
          <button
            type="button"
            class="link-btn"
            title={"Save view\nKeeps the current chip and search as a named, one-click filter."}
            onClick={() => setNaming(true)}
          >
            Save view
          </button>
        }
      >
        <form
          class="saved-view-form"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <label class="visually-hidden" for={nameId}>
            View name
          </label>
          <input
            id={nameId}
            ref={(field) => queueMicrotask(() => field.focus())}
            class="input"
            placeholder="View name"
            value={name()}
            onInput={(event) => setName(event.currentTarget.value)}
          />
          <button type="submit" class="btn">
            Save
          </button>
          <button
            type="button"
            class="icon-btn"
            aria-label="Cancel"
            title="Cancel"
            onClick={() => setNaming(false)}
          >
            <X size={14} aria-hidden="true" />
          </button>
        </form>
      </Show>
    </div>
  );
}
