import { createRoot } from "solid-js";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../../src/core/api/error";
import { createPendingAttachments } from "../../../../src/features/messaging/composer/pending";

const mocks = vi.hoisted(() => ({ api: { uploadAttachment: vi.fn() } }));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));

function file(name: string, size = 1, type = "text/plain"): File {
  const f = new File(["x"], name, { type });
  Object.defineProperty(f, "size", { value: size });
  return f;
}

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  mocks.api.uploadAttachment.mockReset();
  URL.createObjectURL = vi.fn(() => "blob:p");
  URL.revokeObjectURL = vi.fn();
});

describe("pending attachments", () => {
  it("without the count limit (the edit box) only the size limit refuses", () => {
    mocks.api.uploadAttachment.mockReturnValue(new Promise(() => {}));
    createRoot((dispose) => {
      const pending = createPendingAttachments(() => "p1", { limitCount: false });
      for (let i = 0; i < 25; i++) pending.add(file(`f${i}`));
      pending.add(file("big", 26_214_401));
      expect(mocks.api.uploadAttachment).toHaveBeenCalledTimes(25);
      expect(
        pending
          .list()
          .map((p) => p.error)
          .filter(Boolean),
      ).toEqual(["Files can be at most 25 MiB"]);
      dispose();
    });
  });

  it("names failures with the given rule, and keeps a late answer off a removed chip", async () => {
    let finish: (value: { id: string }) => void = () => {};
    mocks.api.uploadAttachment
      .mockRejectedValueOnce(new ApiClientError(413, "request entity too large"))
      .mockReturnValueOnce(
        new Promise((done) => {
          finish = done;
        }),
      );
    await createRoot(async (dispose) => {
      const own = (e: unknown) => (e instanceof Error && e.message) || "Upload failed";
      const pending = createPendingAttachments(() => "p1", { errorText: own });
      pending.add(file("a"));
      const late = pending.add(file("b"));
      await flush();
      expect(pending.list()[0]?.error).toBe("request entity too large");
      pending.remove(late.localId);
      finish({ id: "b-id" });
      await flush();
      expect(pending.list()).toHaveLength(1);
      expect(pending.readyIds()).toEqual([]);
      dispose();
    });
  });

  it("gives ready ids in the order added and drops only the sent chips", async () => {
    mocks.api.uploadAttachment.mockImplementation(async (_p: string, f: File) => ({
      id: `${f.name}-id`,
    }));
    await createRoot(async (dispose) => {
      const pending = createPendingAttachments(() => "p1");
      pending.add(file("one.png", 1, "image/png"));
      pending.add(file("two"));
      pending.add(file("huge", 26_214_401));
      await flush();
      expect(pending.readyIds()).toEqual(["one.png-id", "two-id"]);
      pending.removeSent(["one.png-id", "two-id"]);
      expect(URL.revokeObjectURL).toHaveBeenCalledTimes(1);
      expect(pending.list().map((p) => p.file.name)).toEqual(["huge"]);
      dispose();
    });
  });
});
