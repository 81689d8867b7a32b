// Local operations that store file contents: the content goes to the blob store (and is waited
// for), the document gets an object URL for this page and is saved.

import type { Attachment, Id } from "../core/records";
import { announce, type LocalContext } from "./context";
import { notFound } from "./errors";
import { AVATAR_BLOB, type LocalStore, projectIconBlob, WORKSPACE_ICON_BLOB } from "./persistence";

/** A File's name, or empty for a plain Blob. */
function fileName(file: Blob): string {
  return "name" in file && typeof file.name === "string" ? file.name : "";
}

export function fileOperations(ctx: LocalContext) {
  const { store, clock, newId } = ctx;
  return {
    async uploadAttachment(projectId: Id, file: Blob): Promise<Attachment> {
      const id = newId();
      await store.database.putBlob(id, file);
      const attachment: Attachment = {
        id,
        project_id: projectId,
        filename: fileName(file),
        content_type: file.type || "application/octet-stream",
        size_bytes: file.size,
        created_at: clock(),
        url: store.createObjectURL(file),
      };
      store.document.attachments[id] = attachment;
      store.save();
      const { url: _url, ...withoutURL } = attachment;
      return withoutURL;
    },

    /** Answers at once, without waiting for the load. */
    attachmentURL(_projectId: Id, attachmentId: Id): string {
      return store.document.attachments[attachmentId]?.url ?? "";
    },

    async uploadAvatar(file: Blob): Promise<{ avatar_url: string }> {
      await store.database.putBlob(AVATAR_BLOB, file);
      const avatar_url = store.createObjectURL(file);
      store.document.user.avatar_url = avatar_url;
      store.save();
      return { avatar_url };
    },

    async uploadProjectIcon(projectId: Id, file: Blob): Promise<{ id: Id; icon_url: string }> {
      if (!findProject(store, projectId)) throw notFound();
      await store.database.putBlob(projectIconBlob(projectId), file);
      const icon_url = store.createObjectURL(file);
      // Looked up again: the project may have changed while the write was in flight.
      const project = findProject(store, projectId);
      if (!project) throw notFound();
      project.icon_url = icon_url;
      store.save();
      announce(ctx, "project.updated", project.id, { project });
      return { id: projectId, icon_url };
    },

    async uploadWorkspaceIcon(
      _workspaceId: Id,
      file: Blob,
    ): Promise<{ id: Id; avatar_url: string }> {
      await store.database.putBlob(WORKSPACE_ICON_BLOB, file);
      const avatar_url = store.createObjectURL(file);
      store.document.workspace.avatar_url = avatar_url;
      store.save();
      return { id: store.document.workspace.id, avatar_url };
    },
  };
}

function findProject(store: LocalStore, id: Id) {
  return store.document.projects.find((p) => p.id === id);
}
