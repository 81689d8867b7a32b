// The static SVG picture of a brief's scene, drawn from the stored elements alone.
import { createMemo, createUniqueId, For, Match, Show, Switch } from "solid-js";
import { type Label, type PreviewShape, previewOf } from "./preview";

function ShapeLabel(props: { label?: Label; fontSize: number }) {
  return (
    <Show when={props.label}>
      {(label) => (
        <text
          x={label().x}
          text-anchor="middle"
          dominant-baseline="middle"
          font-size={String(props.fontSize)}
          font-family="sans-serif"
          fill={label().colour}
        >
          <For each={label().lines}>
            {(line) => (
              <tspan x={label().x} y={line.y}>
                {line.text}
              </tspan>
            )}
          </For>
        </text>
      )}
    </Show>
  );
}

function Shape(props: { shape: PreviewShape; fontSize: number; markerId: string }) {
  const paint = () => {
    const s = props.shape;
    return s.kind === "text"
      ? {}
      : { stroke: s.stroke, fill: s.fill ?? "none", "stroke-width": s.strokeWidth };
  };
  return (
    <Switch>
      <Match when={props.shape.kind === "text" && props.shape}>
        {(s) => (
          <text x={s().x} y={s().y} font-size={String(props.fontSize)} fill={s().fill}>
            {s().text}
          </text>
        )}
      </Match>
      <Match when={props.shape.kind === "polygon" && props.shape}>
        {(s) => (
          <g>
            <polygon
              points={s()
                .points.map((p) => p.join(","))
                .join(" ")}
              {...paint()}
            />
            <ShapeLabel label={s().label} fontSize={props.fontSize} />
          </g>
        )}
      </Match>
      <Match when={props.shape.kind === "ellipse" && props.shape}>
        {(s) => (
          <g>
            <ellipse cx={s().cx} cy={s().cy} rx={s().rx} ry={s().ry} {...paint()} />
            <ShapeLabel label={s().label} fontSize={props.fontSize} />
          </g>
        )}
      </Match>
      <Match when={props.shape.kind === "line" && props.shape}>
        {(s) => (
          <>
            <Show when={s().arrow}>
              <defs>
                <marker
                  id={props.markerId}
                  viewBox="0 0 10 10"
                  refX="9"
                  refY="5"
                  markerWidth="6"
                  markerHeight="6"
                  orient="auto-start-reverse"
                >
                  <path
                    d="M 1 1 L 9 5 L 1 9"
                    fill="none"
                    stroke={s().stroke}
                    stroke-width="1.5"
                    stroke-linecap="round"
                    stroke-linejoin="round"
                  />
                </marker>
              </defs>
            </Show>
            <path
              d={s()
                .points.map(([x, y], i) => `${i === 0 ? "M" : "L"} ${x} ${y}`)
                .join(" ")}
              {...paint()}
              fill="none"
              stroke-linecap="round"
              stroke-linejoin="round"
              marker-end={s().arrow ? `url(#${props.markerId})` : undefined}
            />
          </>
        )}
      </Match>
      <Match when={props.shape.kind === "rect" && props.shape}>
        {(s) => (
          <g>
            <rect
              x={s().x}
              y={s().y}
              width={s().width}
              height={s().height}
              rx={s().radius}
              {...paint()}
            />
            <ShapeLabel label={s().label} fontSize={props.fontSize} />
          </g>
        )}
      </Match>
    </Switch>
  );
}

export function ScenePreview(props: { scene: unknown }) {
  const preview = createMemo(() => previewOf(props.scene));
  const id = createUniqueId();
  const viewBox = () => {
    const v = preview().viewBox;
    return `${v.x} ${v.y} ${v.width} ${v.height}`;
  };
  return (
    <Show
      when={preview().shapes.length > 0}
      fallback={<p class="brief-empty">Empty scene — the brief carries no diagram yet.</p>}
    >
      <svg
        class="brief-preview"
        role="img"
        aria-label="Brief diagram"
        viewBox={viewBox()}
        preserveAspectRatio="xMidYMid meet"
      >
        <For each={preview().shapes}>
          {(shape, i) => (
            <Shape shape={shape} fontSize={preview().fontSize} markerId={`${id}-arrow-${i()}`} />
          )}
        </For>
      </svg>
    </Show>
  );
}
