import { describe, expect, it } from "vitest";
import {
  DEFAULT_STROKE,
  LABEL_ON_DARK,
  LABEL_ON_LIGHT,
  labelColour,
  previewOf,
} from "../../../../src/features/work/briefs/preview";

const rect = (extra: Record<string, unknown> = {}) => ({
  type: "rectangle",
  x: 0,
  y: 0,
  width: 200,
  height: 100,
  ...extra,
});

describe("preview view box", () => {
  it("grows the bounds of points by the margin", () => {
    const { viewBox } = previewOf({
      elements: [
        {
          type: "line",
          x: 10,
          y: 10,
          points: [
            [0, 0],
            [100, 50],
          ],
        },
      ],
    });
    expect(viewBox).toEqual({ x: -22, y: -22, width: 164, height: 114 });
  });

  it.each([
    ["no scene", undefined],
    ["an empty object", {}],
    ["elements that are not a list", { elements: { 0: rect() } }],
    ["an empty list", { elements: [] }],
  ])("falls back to the default view for %s and draws nothing", (_, scene) => {
    const preview = previewOf(scene);
    expect(preview.viewBox).toEqual({ x: 0, y: 0, width: 800, height: 400 });
    expect(preview.shapes).toEqual([]);
  });

  it("places an element without coordinates at the origin with no size", () => {
    const preview = previewOf({ elements: [{ type: "rectangle" }, rect({ x: 100, y: 40 })] });
    expect(preview.viewBox).toEqual({ x: -32, y: -32, width: 364, height: 204 });
    expect(preview.shapes[0]).toMatchObject({ kind: "rect", x: 0, y: 0, width: 0, height: 0 });
  });

  it("scales type and strokes with wide drawings, never below half", () => {
    const wide = previewOf({ elements: [rect({ width: 1536, strokeWidth: 4 })] });
    expect(wide.viewBox.width).toBe(1600);
    expect(wide.fontSize).toBe(32);
    expect(wide.shapes[0]).toMatchObject({ strokeWidth: 8, radius: 12 });

    const small = previewOf({ elements: [rect({ width: 10 })] });
    expect(small.fontSize).toBe(8);
    expect(small.shapes[0]).toMatchObject({ strokeWidth: 1, radius: 3 });
  });
});

describe("preview shapes", () => {
  it("draws each kind with its geometry and paint", () => {
    const { shapes } = previewOf({
      elements: [
        { type: "diamond", x: 0, y: 0, width: 40, height: 20, strokeColor: "#ff0000" },
        { type: "ellipse", x: 10, y: 10, width: -40, height: 20, backgroundColor: "#ffec99" },
        { type: "arrow", x: 5, y: 5, width: 30, height: 0 },
        { type: "text", x: 2, y: 3, text: "hello", strokeColor: "#123456" },
        { type: "frame", x: 0, y: 0, width: 10, height: 10, backgroundColor: "transparent" },
      ],
    });
    const fontSize = 8; // the drawing is narrow: scale 0.5
    expect(shapes).toEqual([
      {
        kind: "polygon",
        points: [
          [20, 0],
          [40, 10],
          [20, 20],
          [0, 10],
        ],
        stroke: "#ff0000",
        fill: undefined,
        strokeWidth: 1,
        label: undefined,
      },
      expect.objectContaining({
        kind: "ellipse",
        cx: -10,
        cy: 20,
        rx: 20,
        ry: 10,
        fill: "#ffec99",
      }),
      expect.objectContaining({
        kind: "line",
        arrow: true,
        stroke: DEFAULT_STROKE,
        fill: undefined,
        points: [
          [5, 5],
          [35, 5],
        ],
      }),
      { kind: "text", x: 2, y: 3 + fontSize, text: "hello", fill: "#123456" },
      expect.objectContaining({ kind: "rect", fill: undefined }),
    ]);
  });

  it("offsets a line's points by its position", () => {
    const [line] = previewOf({
      elements: [
        {
          type: "line",
          x: 100,
          y: 50,
          points: [
            [0, 0],
            [10, 20],
            [30, -5],
          ],
        },
      ],
    }).shapes;
    expect(line).toMatchObject({
      kind: "line",
      arrow: false,
      points: [
        [100, 50],
        [110, 70],
        [130, 45],
      ],
    });
  });

  it("centres a label's non-empty lines around the middle of the shape", () => {
    const [shape] = previewOf({
      elements: [rect({ width: 800, height: 100, text: "one\n\ntwo\nthree" })],
    }).shapes;
    // Scale 1.08 (864 / 800): font 17.28, line spacing 20.736.
    const spacing = 1.2 * 16 * (864 / 800);
    expect(shape).toMatchObject({ kind: "rect" });
    const label = shape && "label" in shape ? shape.label : undefined;
    expect(label?.x).toBe(400);
    expect(label?.lines.map((l) => l.text)).toEqual(["one", "two", "three"]);
    expect(label?.lines[0]?.y).toBeCloseTo(50 - spacing);
    expect(label?.lines[2]?.y).toBeCloseTo(50 + spacing);
  });

  it("gives a shape whose text is only line breaks no label", () => {
    const [shape] = previewOf({ elements: [rect({ text: "\n\n" })] }).shapes;
    expect(shape && "label" in shape ? shape.label : "missing").toBeUndefined();
  });
});

describe("label colour", () => {
  it.each([
    ["#000000", LABEL_ON_DARK],
    ["#1e1e1e", LABEL_ON_DARK],
    ["#00f", LABEL_ON_DARK],
    ["#ffffff", LABEL_ON_LIGHT],
    ["#ffec99", LABEL_ON_LIGHT],
    ["transparent", LABEL_ON_LIGHT],
    ["rgb(0, 0, 0)", LABEL_ON_LIGHT],
    [undefined, LABEL_ON_LIGHT],
  ])("on %s is %s", (fill, colour) => {
    expect(labelColour(fill)).toBe(colour);
  });

  it("follows the shape's fill in a drawn rectangle", () => {
    const colours = previewOf({
      elements: [
        rect({ text: "a", backgroundColor: "#000000" }),
        rect({ text: "b", backgroundColor: "#ffffff" }),
        rect({ text: "c", backgroundColor: "transparent" }),
      ],
    }).shapes.map((s) => ("label" in s ? s.label?.colour : undefined));
    expect(colours).toEqual([LABEL_ON_DARK, LABEL_ON_LIGHT, LABEL_ON_LIGHT]);
  });
});
