// The static picture of a stored scene: where its elements lie, the view box around them, and
// each element as a plain SVG shape with its label. No editor involved.

const MARGIN = 32;
const DEFAULT_VIEW = { x: 0, y: 0, width: 800, height: 400 } as const;
const BASE_WIDTH = 800;
const MIN_SCALE = 0.5;
const BASE_FONT = 16;
const BASE_STROKE = 2;
const BASE_RADIUS = 6;
const LINE_SPACING = 1.2;
export const DEFAULT_STROKE = "#06b6d4";
export const LABEL_ON_DARK = "#f8fafc";
export const LABEL_ON_LIGHT = "#1e293b";
const DARK_BELOW = 0.45;

export interface ViewBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface Paint {
  stroke: string;
  /** Undefined for no fill. */
  fill?: string;
  strokeWidth: number;
}

export interface Label {
  x: number;
  colour: string;
  lines: { text: string; y: number }[];
}

export type PreviewShape =
  | { kind: "text"; x: number; y: number; text: string; fill: string }
  | ({ kind: "polygon"; points: [number, number][]; label?: Label } & Paint)
  | ({ kind: "ellipse"; cx: number; cy: number; rx: number; ry: number; label?: Label } & Paint)
  | ({ kind: "line"; points: [number, number][]; arrow: boolean } & Paint)
  | ({
      kind: "rect";
      x: number;
      y: number;
      width: number;
      height: number;
      radius: number;
      label?: Label;
    } & Paint);

export interface Preview {
  viewBox: ViewBox;
  fontSize: number;
  shapes: PreviewShape[];
}

type Element = Record<string, unknown>;

function coordinate(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

function pointsOf(element: Element): [number, number][] {
  if (!Array.isArray(element.points)) return [];
  return element.points
    .filter((p): p is unknown[] => Array.isArray(p))
    .map((p) => [coordinate(p[0]), coordinate(p[1])]);
}

function box(element: Element) {
  return {
    x: coordinate(element.x),
    y: coordinate(element.y),
    w: coordinate(element.width),
    h: coordinate(element.height),
  };
}

/** The scene's elements when it has a list of them, else none. */
export function sceneElements(scene: unknown): Element[] {
  const elements = (scene as { elements?: unknown } | null | undefined)?.elements;
  return Array.isArray(elements)
    ? elements.filter((e): e is Element => typeof e === "object" && e !== null)
    : [];
}

/** The drawing's bounds grown by the margin, or the default view for nothing measurable. */
export function viewBoxOf(elements: readonly Element[]): ViewBox {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const extend = (x: number, y: number) => {
    minX = Math.min(minX, x);
    minY = Math.min(minY, y);
    maxX = Math.max(maxX, x);
    maxY = Math.max(maxY, y);
  };
  for (const element of elements) {
    const { x, y, w, h } = box(element);
    extend(x, y);
    extend(x + w, y + h);
    for (const [dx, dy] of pointsOf(element)) extend(x + dx, y + dy);
  }
  if (![minX, minY, maxX, maxY].every(Number.isFinite)) return { ...DEFAULT_VIEW };
  return {
    x: minX - MARGIN,
    y: minY - MARGIN,
    width: maxX - minX + 2 * MARGIN,
    height: maxY - minY + 2 * MARGIN,
  };
}

export function scaleOf(viewBox: ViewBox): number {
  return Math.max(MIN_SCALE, viewBox.width / BASE_WIDTH);
}

function hexChannels(colour: string): [number, number, number] | undefined {
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(colour.trim())?.[1];
  if (!hex) return undefined;
  const full = hex.length === 3 ? [...hex].map((c) => c + c).join("") : hex;
  return [0, 2, 4].map((i) => Number.parseInt(full.slice(i, i + 2), 16)) as [
    number,
    number,
    number,
  ];
}

/** Light text on dark hex fills; dark text on light fills, on no fill and on any other colour. */
export function labelColour(fill: string | undefined): string {
  const rgb = fill ? hexChannels(fill) : undefined;
  if (!rgb) return LABEL_ON_LIGHT;
  const luminance = (0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]) / 255;
  return luminance < DARK_BELOW ? LABEL_ON_DARK : LABEL_ON_LIGHT;
}

function fillOf(element: Element): string | undefined {
  const fill = element.backgroundColor;
  return typeof fill === "string" && fill !== "" && fill !== "transparent" ? fill : undefined;
}

function paintOf(element: Element, scale: number): Paint {
  const stroke = element.strokeColor;
  const width = element.strokeWidth;
  return {
    stroke: typeof stroke === "string" && stroke !== "" ? stroke : DEFAULT_STROKE,
    fill: fillOf(element),
    strokeWidth:
      (typeof width === "number" && Number.isFinite(width) ? width : BASE_STROKE) * scale,
  };
}

/** The shape's text centred in its box, or nothing when it has no non-empty line. */
function labelOf(element: Element, fontSize: number): Label | undefined {
  const text = typeof element.text === "string" ? element.text : "";
  const lines = text.split(/\r?\n/).filter((line) => line !== "");
  if (lines.length === 0) return undefined;
  const { x, y, w, h } = box(element);
  const spacing = LINE_SPACING * fontSize;
  const first = y + h / 2 - ((lines.length - 1) * spacing) / 2;
  return {
    x: x + w / 2,
    colour: labelColour(fillOf(element)),
    lines: lines.map((line, i) => ({ text: line, y: first + i * spacing })),
  };
}

function shapeOf(element: Element, scale: number, fontSize: number): PreviewShape {
  const { x, y, w, h } = box(element);
  const paint = paintOf(element, scale);
  switch (element.type) {
    case "text":
      return {
        kind: "text",
        x,
        y: y + fontSize,
        text: typeof element.text === "string" ? element.text : "",
        fill: paint.stroke,
      };
    case "diamond":
      return {
        kind: "polygon",
        points: [
          [x + w / 2, y],
          [x + w, y + h / 2],
          [x + w / 2, y + h],
          [x, y + h / 2],
        ],
        ...paint,
        label: labelOf(element, fontSize),
      };
    case "ellipse":
      return {
        kind: "ellipse",
        cx: x + w / 2,
        cy: y + h / 2,
        rx: Math.abs(w / 2),
        ry: Math.abs(h / 2),
        ...paint,
        label: labelOf(element, fontSize),
      };
    case "line":
    case "arrow": {
      const points = pointsOf(element);
      return {
        kind: "line",
        points:
          points.length >= 2
            ? points.map(([dx, dy]) => [x + dx, y + dy])
            : [
                [x, y],
                [x + w, y + h],
              ],
        arrow: element.type === "arrow",
        ...paint,
        fill: undefined,
      };
    }
    default:
      return {
        kind: "rect",
        x,
        y,
        width: w,
        height: h,
        radius: BASE_RADIUS * scale,
        ...paint,
        label: labelOf(element, fontSize),
      };
  }
}

export function previewOf(scene: unknown): Preview {
  const elements = sceneElements(scene);
  const viewBox = viewBoxOf(elements);
  const scale = scaleOf(viewBox);
  const fontSize = BASE_FONT * scale;
  return { viewBox, fontSize, shapes: elements.map((e) => shapeOf(e, scale, fontSize)) };
}
