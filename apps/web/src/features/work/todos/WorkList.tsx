// The work list under the board: the project's todos in the order received, ticked, removed
// and added here; agents add theirs through their own tools. A failed change leaves the list.
import { A } from "@solidjs/router";
import X from "lucide-solid/icons/x";
import { createSignal, createUniqueId, For, onCleanup, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import { subscribe } from "../../../core/events";
import type { Todo } from "../../../core/records";
import { quietLoad } from "../project/load";
import { openCount, workListToggle } from "./rules";
import "./todos.css";

export const TODO_MAX = 500;

export function WorkList(props: { projectId: string }) {
  const todos = quietLoad(() => api.listTodos(props.projectId));
  const list = (): Todo[] => todos.value()?.todos ?? [];
  const unsubscribe = subscribe((event) => {
    if (event.project_id === props.projectId && event.type === "todo.changed") void todos.reload();
  });
  onCleanup(unsubscribe);

  const [text, setText] = createSignal("");
  const [adding, setAdding] = createSignal(false);
  const fieldId = createUniqueId();

  async function change(run: () => Promise<unknown>) {
    try {
      await run();
      await todos.reload();
    } catch {
      // The list stays as it was.
    }
  }

  async function add(event: SubmitEvent) {
    event.preventDefault();
    const content = text().trim();
    if (!content || adding()) return;
    setAdding(true);
    try {
      await api.createTodo(props.projectId, content);
      setText("");
      await todos.reload();
    } catch {
      // The text stays for another try.
    } finally {
      setAdding(false);
    }
  }

  return (
    <section class="work-list" aria-label="Work list">
      <header class="work-list-head">
        <h2>Work list</h2>
        <span class="muted">
          {openCount(list())} open · agents manage this through MCP and the tovra CLI
        </span>
      </header>
      <Show
        when={list().length > 0}
        fallback={
          <p class="muted">
            Nothing queued. Agents add items via <code>todo_add</code> — or add one below.
          </p>
        }
      >
        <ul class="work-items">
          <For each={list()}>
            {(todo) => (
              <li class="work-item" classList={{ done: todo.done }}>
                <input
                  type="checkbox"
                  checked={todo.done}
                  aria-label={todo.content}
                  onChange={(event) => {
                    // The box shows the list's answer, not the click.
                    event.currentTarget.checked = todo.done;
                    void change(() => api.updateTodo(todo.id, workListToggle(todo)));
                  }}
                />
                <span class="work-item-content">{todo.content}</span>
                <Show when={todo.issue}>
                  {(issue) => (
                    <A
                      class="mono work-item-issue"
                      href={`/app/p/${props.projectId}/i/${issue().id}`}
                    >
                      {issue().key}
                    </A>
                  )}
                </Show>
                <Show when={todo.agent}>{(agent) => <span class="tag">{agent().name}</span>}</Show>
                <button
                  type="button"
                  class="icon-btn work-item-remove"
                  aria-label="Remove todo"
                  title={
                    "Remove todo\nDeletes this work item — agent-managed items may come back on the agent's next sync."
                  }
                  onClick={() => void change(() => api.deleteTodo(todo.id))}
                >
                  <X size={14} aria-hidden="true" />
                </button>
              </li>
            )}
          </For>
        </ul>
      </Show>
      <form class="work-list-add" onSubmit={add}>
        <label class="visually-hidden" for={fieldId}>
          Add a work item
        </label>
        <input
          id={fieldId}
          class="input"
          placeholder="Add a work item…"
          maxLength={TODO_MAX}
          value={text()}
          onInput={(event) => setText(event.currentTarget.value)}
        />
        <button type="submit" class="btn" disabled={adding()}>
          Add
        </button>
      </form>
    </section>
  );
}
