// The search field at the top of the project sidebar: the workspace search, narrowed to this
// project.
import X from "lucide-solid/icons/x";
import { createSignal, For, onCleanup, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import {
  hasHits,
  MAX_ISSUES,
  MAX_MESSAGES,
  MAX_TODOS,
  MIN_QUERY_LENGTH,
  messageLine,
  narrowToProject,
  type ProjectHits,
  SEARCH_DELAY_MS,
} from "./narrow";
import "./search.css";

const QUALIFIERS =
  "Text search, or qualifiers: from:name · has:image · has:file · before:YYYY-MM-DD · after:YYYY-MM-DD";

export function ProjectSearch(props: { projectId: string }) {
  const [text, setText] = createSignal("");
  const [hits, setHits] = createSignal<{ query: string; hits: ProjectHits }>();
  let timer: ReturnType<typeof setTimeout> | undefined;
  // Each search gets a number; an answer that arrives after a newer change is dropped.
  let latest = 0;

  function cancel() {
    clearTimeout(timer);
    timer = undefined;
    latest++;
  }
  onCleanup(cancel);

  function change(value: string) {
    setText(value);
    cancel();
    const query = value.trim();
    if (query.length < MIN_QUERY_LENGTH) {
      setHits(undefined);
      return;
    }
    const mine = latest;
    timer = setTimeout(async () => {
      try {
        const answer = await api.search(query);
        if (mine === latest) setHits({ query, hits: narrowToProject(answer, props.projectId) });
      } catch {
        if (mine === latest) setHits(undefined);
      }
    }, SEARCH_DELAY_MS);
  }

  function clear() {
    change("");
  }

  return (
    <div class="project-search">
      <div class="project-search-field">
        <input
          type="text"
          class="input"
          placeholder="Search"
          aria-label="Search this project"
          title={QUALIFIERS}
          value={text()}
          onInput={(e) => change(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key !== "Escape") return;
            e.preventDefault();
            e.stopPropagation();
            clear();
            e.currentTarget.blur();
          }}
        />
        <Show when={text()}>
          <button type="button" class="icon-btn" aria-label="Clear search" onClick={clear}>
            <X size={14} />
          </button>
        </Show>
      </div>
      <Show when={hits()}>
        {(held) => <Results projectId={props.projectId} query={held().query} hits={held().hits} />}
      </Show>
    </div>
  );
}

function Results(props: { projectId: string; query: string; hits: ProjectHits }) {
  return (
    <div class="project-search-results">
      <h3 class="project-search-heading">
        {hasHits(props.hits) ? "Results" : `No results for “${props.query}”`}
      </h3>
      <Show when={props.hits.issues.length > 0}>
        <ul class="project-search-list">
          <For each={props.hits.issues.slice(0, MAX_ISSUES)}>
            {(issue) => (
              <li>
                <a class="project-search-issue" href={`/app/p/${props.projectId}/i/${issue.id}`}>
                  <span class="mono">{issue.key}</span> {issue.title}
                </a>
              </li>
            )}
          </For>
        </ul>
      </Show>
      <Show when={props.hits.messages.length > 0}>
        <ul class="project-search-list">
          <For each={props.hits.messages.slice(0, MAX_MESSAGES)}>
            {(message) => <li class="project-search-message">{messageLine(message)}</li>}
          </For>
        </ul>
      </Show>
      <Show when={props.hits.todos.length > 0}>
        <ul class="project-search-list">
          <For each={props.hits.todos.slice(0, MAX_TODOS)}>
            {(todo) => (
              <li>
                {todo.done ? "☑" : "☐"} {todo.content}
              </li>
            )}
          </For>
        </ul>
      </Show>
    </div>
  );
}
