// @vitest-environment jsdom
import { render } from "@solidjs/testing-library";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  OPEN_FILE_EVENT,
  type OpenFileDetail,
  RenderedText,
} from "../../../src/features/messaging/render/RenderedText";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("rendered text element", () => {
  it("raises the open-file event for a file reference of its project", () => {
    const seen: OpenFileDetail[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent<OpenFileDetail>).detail);
    window.addEventListener(OPEN_FILE_EVENT, listener);
    const { container } = render(() => (
      <RenderedText text="see @file:docs/readme.md and @gh:acme/site:a/b.ts" projectId="p9" />
    ));
    const buttons = container.querySelectorAll<HTMLButtonElement>("button.md-file");
    expect(buttons[0]?.textContent).toBe("readme.md");
    buttons[0]?.click();
    buttons[1]?.click();
    window.removeEventListener(OPEN_FILE_EVENT, listener);
    expect(seen).toEqual([
      { src: "local", path: "docs/readme.md", projectId: "p9" },
      { src: "github", repo: "acme/site", path: "a/b.ts", projectId: "p9" },
    ]);
  });

  it("copies exactly the code and reads copied for 1,200 ms", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    const { container } = render(() => <RenderedText text={"```sh\nnpm ci\necho ok\n```"} />);
    const copy = container.querySelector<HTMLButtonElement>(".md-pre-copy");
    copy?.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(writeText).toHaveBeenCalledWith("npm ci\necho ok");
    expect(copy?.textContent).toBe("copied");
    await vi.advanceTimersByTimeAsync(1_199);
    expect(copy?.textContent).toBe("copied");
    await vi.advanceTimersByTimeAsync(1);
    expect(copy?.textContent).toBe("copy");
  });

  it("draws again when its text changes", async () => {
    const { createSignal } = await import("solid-js");
    const [text, setText] = createSignal("one");
    const { container } = render(() => <RenderedText text={text()} class="extra" />);
    const el = container.querySelector(".md.extra");
    expect(el?.textContent?.trim()).toBe("one");
    setText("**two**");
    expect(el?.querySelector("strong")?.textContent).toBe("two");
  });
});
