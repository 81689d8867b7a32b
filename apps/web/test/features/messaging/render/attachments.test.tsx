// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../../src/core/api/error";
import type { Attachment } from "../../../../src/core/records";
import { AttachmentView } from "../../../../src/features/messaging/render/AttachmentView";
import { FilePreview } from "../../../../src/features/messaging/render/FilePreview";

const mocks = vi.hoisted(() => ({
  api: { attachmentURL: vi.fn(), readProjectFile: vi.fn(), repoFileRead: vi.fn() },
}));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));

function attachment(fields: Partial<Attachment>): Attachment {
  return {
    id: "a1",
    project_id: "p1",
    filename: "shot.png",
    content_type: "image/png",
    size_bytes: 1_572_864,
    created_at: "2025-01-01T00:00:00.000Z",
    ...fields,
  };
}

beforeEach(() => {
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.api.attachmentURL.mockImplementation(
    (p: string, a: string) => `/api/projects/${p}/attachments/${a}/download`,
  );
  localStorage.clear();
  localStorage.setItem("tovra.token", "tok en");
});
afterEach(() => cleanup());

describe("attachment display", () => {
  it("shows an image as a lazy thumbnail that opens and closes a lightbox", () => {
    render(() => <AttachmentView projectId="p1" attachment={attachment({})} />);
    const url = "/api/projects/p1/attachments/a1/download?access_token=tok%20en";
    const thumb = screen.getByRole("button", { name: "View shot.png" });
    const img = thumb.querySelector("img");
    expect(img?.getAttribute("src")).toBe(url);
    expect(img?.getAttribute("alt")).toBe("shot.png");
    expect(img?.getAttribute("loading")).toBe("lazy");

    fireEvent.click(thumb);
    const dialog = screen.getByRole("dialog", { name: "shot.png" });
    const original = screen.getByRole("link", { name: "Open original" });
    expect(original.getAttribute("href")).toBe(url);
    expect(original.getAttribute("target")).toBe("_blank");
    expect(original.getAttribute("rel")).toContain("noreferrer");
    fireEvent.click(dialog.querySelector("img") as HTMLElement);
    expect(screen.queryByRole("dialog")).not.toBeNull(); // a click on the content keeps it
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(thumb);
    fireEvent.click(screen.getByRole("dialog"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("disables the thumbnail while the address is empty", () => {
    mocks.api.attachmentURL.mockReturnValue("");
    render(() => <AttachmentView projectId="p1" attachment={attachment({})} />);
    const thumb = screen.getByRole("button", { name: "View shot.png" }) as HTMLButtonElement;
    expect(thumb.disabled).toBe(true);
  });

  it("offers other files as a download with name and size", () => {
    mocks.api.attachmentURL.mockReturnValue("blob:local-1");
    const file = attachment({ filename: "report.pdf", content_type: "application/pdf" });
    render(() => <AttachmentView projectId="p1" attachment={file} />);
    const link = screen.getByRole("link");
    expect(link.getAttribute("href")).toBe("blob:local-1");
    expect(link.getAttribute("download")).toBe("report.pdf");
    expect(link.textContent).toBe("report.pdf1.5 MiB");
    expect(mocks.api.attachmentURL).toHaveBeenCalledWith("p1", "a1");
  });
});

describe("file preview", () => {
  it("reads a repository file and shows its text", async () => {
    mocks.api.repoFileRead.mockResolvedValue({ content: "line 1\n  line 2" });
    render(() => (
      <FilePreview
        projectId="p1"
        src="github"
        repo="acme/site"
        path="docs/a.md"
        onClose={() => {}}
      />
    ));
    expect(screen.getByText("acme/site:docs/a.md")).toBeTruthy();
    const text = await screen.findByText(/line 1/);
    expect(text.tagName).toBe("PRE");
    expect(text.textContent).toBe("line 1\n  line 2");
    expect(mocks.api.repoFileRead).toHaveBeenCalledWith("p1", "acme/site", "docs/a.md");
    expect(mocks.api.readProjectFile).not.toHaveBeenCalled();
  });

  it.each([
    ["a local file", { src: "local" as const }],
    ["a github file without a repository", { src: "github" as const }],
  ])("reads %s from the project, and shows a failure", async (_, source) => {
    mocks.api.readProjectFile.mockRejectedValue(new ApiClientError(404, "no linked folder"));
    render(() => <FilePreview projectId="p1" path="notes.txt" {...source} onClose={() => {}} />);
    expect(await screen.findByText("Could not read file")).toBeTruthy();
    expect(mocks.api.readProjectFile).toHaveBeenCalledWith("p1", "notes.txt");
    expect(mocks.api.repoFileRead).not.toHaveBeenCalled();
  });

  it("closes by its button, Escape and the backdrop, not by a click inside", () => {
    mocks.api.readProjectFile.mockReturnValue(new Promise(() => {}));
    const onClose = vi.fn();
    render(() => <FilePreview projectId="p1" src="local" path="a.txt" onClose={onClose} />);
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Close preview" }));
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(document.querySelector(".file-preview-backdrop") as HTMLElement);
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
