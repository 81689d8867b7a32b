// The project sidebar's todos: the working line, an add form, the items in rank order with
// round check buttons, and one error line for the last failed change.
import Trash from "lucide-solid/icons/trash";
import { createMemo, createSignal, createUniqueId, For, Show } from "solid-js";
import { api } from "../../../core/api/facade";
import type { Todo } from "../../../core/records";
import { errorText, FormError } from "../../../ui/errors";
import { sidebarTodoOrder } from "../project/sidebar-rules";
import { sidebarToggle, workingLine } from "./rules";
import "./todos.css";

export function SidebarTodos(props: {
  projectId: string;
  todos: readonly Todo[];
  reload: () => Promise<void>;
}) {
  const [text, setText] = createSignal("");
  const [error, setError] = createSignal("");
  const fieldId = createUniqueId();
  const ordered = createMemo(() => sidebarTodoOrder(props.todos));
  const working = () => workingLine(props.todos);

  async function run(action: () => Promise<unknown>, fallback: string): Promise<boolean> {
    setError("");
    try {
      await action();
      await props.reload();
      return true;
    } catch (err) {
      setError(errorText(err, fallback));
      return false;
    }
  }

  async function add(event: SubmitEvent) {
    event.preventDefault();
    const content = text().trim();
    if (!content) return;
    if (await run(() => api.createTodo(props.projectId, content), "could not add todo")) {
      setText("");
    }
  }

  return (
    <div class="sidebar-todos">
      <Show when={working()}>
        <p class="todo-working">{working()}</p>
      </Show>
      <form class="todo-add" onSubmit={add}>
        <label class="visually-hidden" for={fieldId}>
          New todo
        </label>
        <input
          id={fieldId}
          class="input"
          placeholder="Add a todo…"
          value={text()}
          onInput={(event) => setText(event.currentTarget.value)}
        />
        <button
          type="submit"
          class="icon-btn"
          aria-label="Add todo"
          title="Add todo"
          disabled={text().trim() === ""}
        >
          +
        </button>
      </form>
      <Show when={ordered().length > 0} fallback={<p class="ps-empty">Nothing tracked yet.</p>}>
        <ul class="ps-todos">
          <For each={ordered()}>
            {(todo) => {
              const active = () => todo.status === "in_progress";
              return (
                <li class="todo-item" classList={{ done: todo.done, working: active() }}>
                  <input
                    type="checkbox"
                    class="todo-check"
                    checked={todo.done}
                    aria-label={todo.done ? "Mark not done" : "Mark done"}
                    title={todo.done ? "Mark not done" : "Mark done"}
                    onChange={(event) => {
                      // The box shows the list's answer, not the click.
                      event.currentTarget.checked = todo.done;
                      void run(
                        () => api.updateTodo(todo.id, sidebarToggle(todo)),
                        "could not update todo",
                      );
                    }}
                  />
                  <span class="todo-content">
                    {todo.content}
                    <Show when={active()}>
                      <span class="todo-progress"> in progress</span>
                    </Show>
                    <Show when={todo.agent}>
                      {(agent) => <span class="todo-agent"> · {agent().name}</span>}
                    </Show>
                  </span>
                  <button
                    type="button"
                    class="icon-btn todo-delete"
                    aria-label="Delete todo"
                    title="Delete todo"
                    onClick={() => void run(() => api.deleteTodo(todo.id), "could not delete todo")}
                  >
                    <Trash size={12} aria-hidden="true" />
                  </button>
                </li>
              );
            }}
          </For>
        </ul>
      </Show>
      <FormError text={error()} />
    </div>
  );
}
