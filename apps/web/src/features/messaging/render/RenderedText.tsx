import { createMemo } from "solid-js";
import type { Mention } from "../../../core/records";
import { copyText } from "../../../ui/clipboard";
import { renderMarkdown } from "./markdown";
import "./markdown.css";

export interface OpenFileDetail {
  src: "github" | "local";
  repo?: string;
  path: string;
  projectId: string;
}

/** The event a clicked file reference raises; it bubbles through its view to the window. */
export const OPEN_FILE_EVENT = "tovra:open-file";

const COPIED_MS = 1_200;

function showCopied(button: HTMLElement) {
  button.textContent = "copied";
  setTimeout(() => {
    button.textContent = "copy";
  }, COPIED_MS);
}

/** Handles clicks on file references and copy buttons inside a rendered text. */
export function handleRenderedClick(event: MouseEvent, projectId: string) {
  const target = event.target as Element | null;
  const file = target?.closest<HTMLElement>(".md-file");
  if (file) {
    event.preventDefault();
    const detail: OpenFileDetail = {
      src: file.dataset.fileSrc === "github" ? "github" : "local",
      path: file.dataset.path ?? "",
      projectId,
    };
    if (file.dataset.repo) detail.repo = file.dataset.repo;
    // Raised where it was clicked; it bubbles up to the window.
    file.dispatchEvent(new CustomEvent(OPEN_FILE_EVENT, { detail, bubbles: true }));
    return;
  }
  const copy = target?.closest<HTMLElement>(".md-pre-copy");
  const block = copy?.parentElement?.nextElementSibling;
  if (copy && block) {
    void copyText(block.textContent ?? "").then((ok) => {
      if (ok) showCopied(copy);
    });
  }
}

export function RenderedText(props: {
  text: string;
  projectId?: string;
  mentions?: readonly Mention[];
  class?: string;
}) {
  const html = createMemo(() => renderMarkdown(props.text, props.projectId ?? "", props.mentions));
  return (
    // biome-ignore lint/a11y/useKeyWithClickEvents: the handler only delegates clicks of buttons and links inside, which have their own keyboard behaviour
    // biome-ignore lint/a11y/noStaticElementInteractions: as above
    <div
      class={props.class ? `md ${props.class}` : "md"}
      innerHTML={html()}
      onClick={(e) => handleRenderedClick(e, props.projectId ?? "")}
    />
  );
}
