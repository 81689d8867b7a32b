// @vitest-environment node
import { describe, expect, it } from "vitest";
import { LOCAL_USER_ID, LOCAL_WORKSPACE_ID } from "../../src/core/records";
import { fileOperations } from "../../src/local/files";
import {
  DOC_KEY,
  decodeDataURL,
  defaultDocument,
  LEGACY_KEY,
  LocalStore,
  SAVE_FAILED_WARNING,
} from "../../src/local/persistence";
import { Device, settle, testContext } from "./support";

async function bytes(blob: Blob | undefined): Promise<number[]> {
  return blob ? [...new Uint8Array(await blob.arrayBuffer())] : [];
}

describe("first start", () => {
  it("holds the default document and writes nothing until the first change", async () => {
    const device = new Device();
    const store = await device.open();
    expect(store.document.user).toMatchObject({ id: LOCAL_USER_ID, name: "You", avatar_url: null });
    expect(store.document.workspace).toMatchObject({
      id: LOCAL_WORKSPACE_ID,
      name: "This device",
      slug: "local",
      role: "owner",
    });
    expect(store.document.user.created_at).toBe(store.document.workspace.created_at);
    expect(store.document.projects).toEqual([]);
    expect(await device.storedDocument()).toBeUndefined();

    store.document.projects.push({ ...projectFixture, id: "p1" });
    store.save();
    await settle(store);
    expect((await device.storedDocument())?.projects.map((p) => p.id)).toEqual(["p1"]);
  });
});

const projectFixture = {
  id: "p",
  workspace_id: LOCAL_WORKSPACE_ID,
  key: "ABC",
  name: "Alpha",
  description: "",
  icon: null,
  color: null,
  created_at: "2024-01-01T00:00:00.000Z",
};

describe("loading a stored document", () => {
  it("lays the stored keys over the defaults: a document without briefs gets an empty list", async () => {
    const device = new Device();
    const old = defaultDocument("2023-01-01T00:00:00.000Z") as Partial<
      ReturnType<typeof defaultDocument>
    >;
    delete old.briefs;
    old.projects = [{ ...projectFixture }];
    await device.page().database.putDocument(DOC_KEY, old);

    const store = await device.open();
    expect(store.document.briefs).toEqual([]);
    expect(store.document.projects).toEqual([projectFixture]);
    expect(store.document.user.created_at).toBe("2023-01-01T00:00:00.000Z");
    // Loading writes nothing back.
    expect(await device.storedDocument()).not.toHaveProperty("briefs");
  });

  it("turns references to missing blobs into null pictures and empty file links", async () => {
    const device = new Device();
    const doc = defaultDocument();
    doc.user.avatar_url = "blob:avatar";
    doc.workspace.avatar_url = "blob:icon:workspace";
    doc.projects = [{ ...projectFixture, icon_url: "blob:icon:p" }];
    doc.attachments = {
      a1: {
        id: "a1",
        project_id: "p",
        filename: "gone.txt",
        content_type: "text/plain",
        size_bytes: 3,
        created_at: doc.user.created_at,
        url: "",
      },
    };
    await device.page().database.putDocument(DOC_KEY, doc);

    const store = await device.open();
    expect(store.document.user.avatar_url).toBeNull();
    expect(store.document.workspace.avatar_url).toBeNull();
    expect(store.document.projects[0]?.icon_url).toBeNull();
    expect(store.document.attachments.a1?.url).toBe("");
  });

  it("gives each stored file its own content when several are read at load", async () => {
    const device = new Device();
    const doc = defaultDocument();
    doc.user.avatar_url = "blob:avatar";
    const file = (id: string) => ({
      id,
      project_id: "p",
      filename: `${id}.txt`,
      content_type: "text/plain",
      size_bytes: 2,
      created_at: doc.user.created_at,
      url: "",
    });
    doc.attachments = { f1: file("f1"), gone: file("gone"), f2: file("f2") };
    const database = device.page().database;
    await database.putDocument(DOC_KEY, doc);
    await database.putBlob("f1", new Blob(["one"]));
    await database.putBlob("f2", new Blob(["two"]));
    await database.putBlob("avatar", new Blob(["me"]));

    const { attachments, user } = (await device.open()).document;
    expect(await device.urls.text(attachments.f1?.url)).toBe("one");
    expect(await device.urls.text(attachments.f2?.url)).toBe("two");
    expect(attachments.gone?.url).toBe("");
    expect(await device.urls.text(user.avatar_url)).toBe("me");
  });
});

describe("data URLs", () => {
  it.each([
    ["Base64 with a type", "data:image/png;base64,AAEC/w==", "image/png", [0, 1, 2, 255]],
    ["Base64 with an empty type", "data:;base64,AAEC", "application/octet-stream", [0, 1, 2]],
    ["no comma", "data:image/gif", "image/gif", []],
    ["no comma and no type", "data:", "application/octet-stream", []],
    [
      "text with commas and a charset",
      "data:text/plain;charset=utf-8,a,b%2C%20c,%C3%A9",
      "text/plain",
      [...new TextEncoder().encode("a,b, c,é")],
    ],
  ])("decodes %s", async (_case, url, type, expected) => {
    const blob = decodeDataURL(url);
    expect(blob.type).toBe(type);
    expect(await bytes(blob)).toEqual(expected);
  });

  it.each([
    ["broken Base64", "data:;base64,@@@"],
    ["broken percent-encoding", "data:text/plain,%E0%A4%A"],
  ])("refuses %s", (_case, url) => {
    expect(() => decodeDataURL(url)).toThrow();
  });
});

describe("migrating the legacy key", () => {
  function legacyDocument() {
    const attachment = (id: string, url: string, content_type: string) => ({
      id,
      project_id: "p",
      filename: `${id}.bin`,
      content_type,
      size_bytes: 1,
      created_at: "2023-01-01T00:00:00.000Z",
      url,
    });
    return {
      user: {
        id: LOCAL_USER_ID,
        email: "old@device",
        name: "You",
        avatar_url: "data:image/png;base64,iVBORw==",
        created_at: "2023-01-01T00:00:00.000Z",
      },
      projects: [projectFixture],
      attachments: {
        b64: attachment("b64", "data:image/png;base64,AAEC/w==", "image/png"),
        text: attachment("text", "data:text/csv,x,y,z%0A1,2,3", "text/csv"),
        bare: attachment("bare", "data:", "application/octet-stream"),
        remote: attachment("remote", "https://example.invalid/file", "text/plain"),
      },
    };
  }

  it("moves data URLs into the blob store, writes the document and removes the key", async () => {
    const device = new Device();
    device.storage.setItem(LEGACY_KEY, JSON.stringify(legacyDocument()));

    const store = await device.open();
    const doc = store.document;
    expect(doc.projects).toEqual([projectFixture]);
    expect(doc.briefs).toEqual([]);
    expect(doc.user.email).toBe("old@device");
    expect(await bytes(await device.storedBlob("b64"))).toEqual([0, 1, 2, 255]);
    expect(await (await device.storedBlob("text"))?.text()).toBe("x,y,z\n1,2,3");
    expect((await device.storedBlob("bare"))?.size).toBe(0);
    expect(await device.storedBlob("remote")).toBeUndefined();
    expect((await device.storedBlob("avatar"))?.type).toBe("image/png");
    expect(await device.urls.text(doc.attachments.text?.url)).toBe("x,y,z\n1,2,3");
    expect(doc.attachments.remote?.url).toBe("https://example.invalid/file");
    expect(device.storage.getItem(LEGACY_KEY)).toBeNull();

    const stored = await device.storedDocument();
    expect(stored?.attachments.b64?.url).toBe("");
    expect(stored?.attachments.remote?.url).toBe("");
    expect(stored?.user.avatar_url).toBe("blob:avatar");

    // A new page shows the files again through new object URLs.
    const again = await device.open();
    const url = again.document.attachments.text?.url;
    expect(url).toMatch(/^blob:/);
    expect(url).not.toBe(doc.attachments.text?.url);
    expect(await device.urls.text(url)).toBe("x,y,z\n1,2,3");
    expect(again.document.user.avatar_url).toMatch(/^blob:http/);
  });

  it.each([
    ["text that is not JSON", "{not json"],
    ["JSON that is not a document", "null"],
  ])("leaves %s in place and keeps the default document", async (_case, text) => {
    const device = new Device();
    device.storage.setItem(LEGACY_KEY, text);
    const store = await device.open();
    expect(store.document.projects).toEqual([]);
    expect(store.document.attachments).toEqual({});
    expect(device.storage.getItem(LEGACY_KEY)).toBe(text);
    expect(await device.storedDocument()).toBeUndefined();
  });

  it("prefers a stored document over the legacy key", async () => {
    const device = new Device();
    await device.page().database.putDocument(DOC_KEY, { projects: [projectFixture] });
    device.storage.setItem(LEGACY_KEY, JSON.stringify({ projects: [] }));
    const store = await device.open();
    expect(store.document.projects).toEqual([projectFixture]);
    expect(device.storage.getItem(LEGACY_KEY)).not.toBeNull();
  });
});

describe("saving", () => {
  it("ends with the state of the last save when saves follow each other quickly", async () => {
    const device = new Device();
    const store = await device.open();
    for (let i = 0; i < 20; i++) {
      store.document.todos.push({
        id: `t${i}`,
        project_id: "p",
        content: `item ${i}`,
        done: false,
        created_at: "2024-01-01T00:00:00.000Z",
        updated_at: "2024-01-01T00:00:00.000Z",
      });
      store.save();
    }
    await settle(store);
    expect((await device.storedDocument())?.todos).toHaveLength(20);
  });

  it("warns and keeps the change in memory when the database cannot be opened", async () => {
    const device = new Device();
    const broken = new LocalStore({
      indexedDB: () => undefined,
      createObjectURL: device.urls.create,
      warn: (message) => device.warnings.push(message),
    });
    await broken.ready;
    broken.markSynced();
    await new Promise((r) => setTimeout(r, 0));
    expect(device.warnings).toEqual([SAVE_FAILED_WARNING]);
    expect(broken.document.synced_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it("never stores an object URL, and restores every picture and file on the next page", async () => {
    const device = new Device();
    const store = await device.open();
    const { ctx } = testContext(store);
    store.document.projects.push({ ...projectFixture });
    const files = fileOperations(ctx);
    const file = (text: string, type: string, name?: string) =>
      name ? new File([text], name, { type }) : new Blob([text], { type });

    const attachment = await files.uploadAttachment("p", file("report", "", "report.txt"));
    expect(attachment).toMatchObject({
      project_id: "p",
      filename: "report.txt",
      content_type: "application/octet-stream",
      size_bytes: 6,
    });
    expect(attachment).not.toHaveProperty("url");
    await files.uploadAvatar(file("me", "image/png"));
    await files.uploadProjectIcon("p", file("icon", "image/svg+xml"));
    const ws = await files.uploadWorkspaceIcon("whatever", file("ws", "image/png"));
    expect(ws.id).toBe(LOCAL_WORKSPACE_ID);
    expect(files.attachmentURL("p", attachment.id)).toBe(
      store.document.attachments[attachment.id]?.url,
    );
    expect(files.attachmentURL("p", "unknown")).toBe("");
    await settle(store);

    const storedText = JSON.stringify(await device.storedDocument());
    for (const url of device.urls.all()) expect(storedText).not.toContain(url);
    const stored = await device.storedDocument();
    expect(stored?.user.avatar_url).toBe("blob:avatar");
    expect(stored?.workspace.avatar_url).toBe("blob:icon:workspace");
    expect(stored?.projects[0]?.icon_url).toBe("blob:icon:p");
    expect(stored?.attachments[attachment.id]?.url).toBe("");

    const next = (await device.open()).document;
    expect(await device.urls.text(next.user.avatar_url)).toBe("me");
    expect(await device.urls.text(next.workspace.avatar_url)).toBe("ws");
    expect(await device.urls.text(next.projects[0]?.icon_url)).toBe("icon");
    expect(await device.urls.text(next.attachments[attachment.id]?.url)).toBe("report");
  });

  it("keeps other picture addresses as they are", async () => {
    const device = new Device();
    const store = await device.open();
    store.document.user.avatar_url = "https://example.invalid/me.png";
    store.save();
    await settle(store);
    expect((await device.storedDocument())?.user.avatar_url).toBe("https://example.invalid/me.png");
    expect((await device.open()).document.user.avatar_url).toBe("https://example.invalid/me.png");
  });
});

describe("file uploads", () => {
  it("shows the second of two project icons after a reload", async () => {
    const device = new Device();
    const store = await device.open();
    store.document.projects.push({ ...projectFixture });
    const files = fileOperations(testContext(store).ctx);
    await files.uploadProjectIcon("p", new Blob(["first"], { type: "image/png" }));
    const second = await files.uploadProjectIcon("p", new Blob(["second"], { type: "image/png" }));
    expect(second.id).toBe("p");
    expect(await device.urls.text(second.icon_url)).toBe("second");
    await settle(store);

    const reloaded = await device.open();
    expect(await device.urls.text(reloaded.document.projects[0]?.icon_url)).toBe("second");
  });

  it("refuses an icon for an unknown project and stores nothing", async () => {
    const device = new Device();
    const store = await device.open();
    const files = fileOperations(testContext(store).ctx);
    await expect(files.uploadProjectIcon("nope", new Blob(["x"]))).rejects.toMatchObject({
      status: 404,
      message: "not found",
    });
    expect(await device.storedBlob("icon:nope")).toBeUndefined();
  });

  it("fails with the storage error and leaves the document unchanged when the blob write fails", async () => {
    const device = new Device();
    const store = await device.open();
    const quota = new DOMException("quota exceeded", "QuotaExceededError");
    store.database.putBlob = () => Promise.reject(quota);
    const files = fileOperations(testContext(store).ctx);
    const before = structuredClone(store.document);
    await expect(files.uploadAttachment("p", new Blob(["x"]))).rejects.toBe(quota);
    await expect(files.uploadAvatar(new Blob(["x"]))).rejects.toBe(quota);
    expect(store.document).toEqual(before);
    expect(await device.storedDocument()).toBeUndefined();
  });
});
