// The composer's lazily loaded lists: the project's file paths and the linked repositories' files.
import { api } from "../../../core/api/facade";

/** Every path of the project's linked folder, or nothing when the listing fails. */
export async function loadProjectFiles(projectId: string): Promise<string[]> {
  try {
    const listing = await api.listProjectFiles(projectId, "", true);
    return (listing?.entries ?? []).map((entry) => entry.path).filter((p) => typeof p === "string");
  } catch {
    return [];
  }
}

/**
 * The files (not folders) of every linked repository as "<full name>:<path>", in repository
 * order; one failed request empties the whole list.
 */
export async function loadRepoFiles(projectId: string): Promise<string[]> {
  try {
    const { repos } = await api.listProjectRepos(projectId);
    const entries: string[] = [];
    for (const repo of repos ?? []) {
      const tree = await api.repoFileTree(projectId, repo.full_name);
      for (const entry of tree?.entries ?? []) {
        if (!entry.dir) entries.push(`${repo.full_name}:${entry.path}`);
      }
    }
    return entries;
  } catch {
    return [];
  }
}
