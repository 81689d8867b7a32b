import { For } from "solid-js";
import { priorityInfo } from "./priority";
import "./pickers.css";

/** Three rising bars, as many filled as the priority has; urgent is drawn in red. */
export function PriorityIcon(props: { priority: string; size?: number }) {
  const info = () => priorityInfo(props.priority);
  const size = () => props.size ?? 14;
  return (
    <svg
      class="priority-icon"
      classList={{ urgent: info().value === "urgent" }}
      width={size()}
      height={size()}
      viewBox="0 0 12 12"
      aria-hidden="true"
      data-bars={info().bars}
    >
      <For each={[0, 1, 2]}>
        {(bar) => (
          <rect
            x={1 + bar * 4}
            y={8 - bar * 3}
            width="2.5"
            height={3 + bar * 3}
            rx="0.6"
            classList={{ filled: bar < info().bars }}
          />
        )}
      </For>
    </svg>
  );
}
