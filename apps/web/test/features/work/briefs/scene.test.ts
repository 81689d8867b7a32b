import { describe, expect, it } from "vitest";
import {
  briefPolicyText,
  briefsIntro,
  effectivePolicy,
  statusTone,
} from "../../../../src/features/work/briefs/policy";
import { storedScene } from "../../../../src/features/work/briefs/scene";
import { restoreInput } from "../../../../src/whiteboard/prepare";

describe("the stored scene", () => {
  it("drops the live collaborators and keeps the rest of the editor's state as JSON", () => {
    const elements = [{ id: "r1", type: "rectangle", x: 0, y: 0, width: 10, height: 10 }];
    const files = { f1: { id: "f1", mimeType: "image/png" } };
    const stored = storedScene({
      elements,
      appState: {
        collaborators: new Map([["u1", {}]]),
        followedBy: new Set(["u2"]),
        viewBackgroundColor: "#fff",
        zoom: { value: 1 },
      },
      files,
    });
    expect(stored).toEqual({
      type: "excalidraw",
      version: 2,
      elements,
      appState: { followedBy: {}, viewBackgroundColor: "#fff", zoom: { value: 1 } },
      files,
    });
  });
});

describe("what the editor restores", () => {
  it.each([
    ["a stored plain object", { u1: { username: "x" } }, false],
    ["a list", [], false],
    ["a live Map", new Map(), true],
  ])("keeps collaborators only when they are a Map (%s)", (_, collaborators, kept) => {
    const input = restoreInput({ appState: { collaborators, gridSize: 20 } }, "dark");
    expect("collaborators" in input.appState).toBe(kept);
    expect(input.appState).toMatchObject({ gridSize: 20, theme: "dark" });
  });

  it("copies the app state rather than changing the stored one", () => {
    const appState = { collaborators: {}, theme: "light" };
    restoreInput({ appState }, "dark");
    expect(appState).toEqual({ collaborators: {}, theme: "light" });
  });

  it.each([
    ["an empty object", {}],
    ["a scene with the wrong shapes", { elements: "none", appState: [], files: null }],
    ["nothing", null],
  ])("gives empty parts for %s", (_, scene) => {
    expect(restoreInput(scene, "light")).toEqual({
      elements: [],
      appState: { theme: "light" },
      files: {},
    });
  });
});

describe("policy texts", () => {
  it.each([
    ["never", "Never — agents must not create briefs"],
    ["on_request", "On request — only when asked"],
    ["pre_merge", "Pre-merge — expected before approvals"],
    [undefined, "On request — only when asked"],
    [null, "On request — only when asked"],
    ["sometimes", "On request — only when asked"],
  ])("%s reads %j", (policy, text) => {
    expect(briefPolicyText(policy)).toBe(text);
  });

  it("words the window's line and treats an unset policy as on request", () => {
    expect(briefsIntro("pre_merge")).toBe(
      "Visual explanations agents attach to work. Pre-merge — expected before approvals.",
    );
    expect(effectivePolicy(undefined)).toBe("on_request");
  });

  it.each([
    ["resolved", "done"],
    ["archived", "muted"],
    ["open", "accent"],
    ["draft", "accent"],
  ])("a %s brief's pill is %s", (status, tone) => {
    expect(statusTone(status)).toBe(tone);
  });
});
