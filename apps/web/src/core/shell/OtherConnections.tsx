import { createResource, For, Show } from "solid-js";
import type { Project } from "../records";
import {
  connectionColor,
  connectionProjects,
  otherConnections,
  type SavedConnection,
  switchConnection,
} from "../session";

/** Projects on the other saved servers; a click hops over to that server. */
export function OtherConnections() {
  return <For each={otherConnections()}>{(entry) => <ConnectionGroup entry={entry} />}</For>;
}

function ConnectionGroup(props: { entry: SavedConnection }) {
  const [projects] = createResource(
    () => props.entry,
    (entry) => connectionProjects(entry),
  );
  const colour = () => `hsl(${connectionColor(props.entry.url)} 65% 55%)`;
  const colourAt40 = () => `hsl(${connectionColor(props.entry.url)} 65% 55% / 0.4)`;
  // Text in the connection's colour, pulled toward the theme's text colour so it stays readable.
  const textColour = () => `color-mix(in srgb, ${colour()} 45%, var(--fg))`;
  const list = (): Project[] => projects() ?? [];

  return (
    <Show when={list().length > 0}>
      <div class="connection-group">
        <div class="connection-heading" style={{ color: textColour() }}>
          <span class="dot" style={{ background: colour() }} />
          <span>{props.entry.label}</span>
        </div>
        <For each={list()}>
          {(project) => (
            <button
              type="button"
              class="nav-link project-row"
              title={`${project.name} — on ${props.entry.label}`}
              onClick={() => switchConnection(props.entry, `/app/p/${project.id}`)}
            >
              <span class="dot" style={{ background: project.color || colour() }} />
              <span class="project-name">{project.name}</span>
              <span class="tag" style={{ color: textColour(), "border-color": colourAt40() }}>
                {props.entry.label}
              </span>
            </button>
          )}
        </For>
      </div>
    </Show>
  );
}
