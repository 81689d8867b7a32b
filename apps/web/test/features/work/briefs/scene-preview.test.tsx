import { render } from "@solidjs/testing-library";
import { describe, expect, it } from "vitest";
import { ScenePreview } from "../../../../src/features/work/briefs/ScenePreview";

describe("ScenePreview", () => {
  it("says so when the scene has no elements", () => {
    const view = render(() => <ScenePreview scene={{}} />);
    expect(view.getByText("Empty scene — the brief carries no diagram yet.")).toBeTruthy();
    expect(view.container.querySelector("svg")).toBeNull();
  });

  it("draws a labelled rectangle and an arrow ending in a chevron of its own colour", () => {
    const view = render(() => (
      <ScenePreview
        scene={{
          elements: [
            {
              type: "rectangle",
              x: 0,
              y: 0,
              width: 120,
              height: 60,
              backgroundColor: "#000000",
              text: "API",
            },
            {
              type: "arrow",
              x: 120,
              y: 30,
              strokeColor: "#e03131",
              points: [
                [0, 0],
                [80, 0],
              ],
            },
          ],
        }}
      />
    ));
    const svg = view.getByRole("img", { name: "Brief diagram" });
    expect(svg.getAttribute("viewBox")).toBe("-32 -32 264 124");
    const rect = svg.querySelector("rect");
    expect(rect?.getAttribute("fill")).toBe("#000000");
    expect(svg.querySelector("text")?.getAttribute("fill")).toBe("#f8fafc");
    expect(svg.querySelector("tspan")?.textContent).toBe("API");

    const path = svg.querySelector("path[marker-end]");
    expect(path?.getAttribute("d")).toBe("M 120 30 L 200 30");
    expect(path?.getAttribute("fill")).toBe("none");
    const markerId = /url\(#(.+)\)/.exec(path?.getAttribute("marker-end") ?? "")?.[1];
    const marker = svg.querySelector(`marker[id="${markerId}"] path`);
    expect(marker?.getAttribute("stroke")).toBe("#e03131");
  });
});
