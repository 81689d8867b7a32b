import { describe, expect, it } from "vitest";
import { fileTree, treePath } from "../src/ops/github-activity";
import { addMember, call, createProject, type Loose, register, start } from "./support";

/**
 * Ada's workspace with the app registered and installed and the provider's "website" linked to
 * project WEB; Bob is a member, Eve belongs to another workspace.
 */
async function linkedTeam() {
  const server = await start();
  const ada = await register(server, "Ada");
  const bob = await register(server, "Bob");
  const eve = await register(server, "Eve");
  await addMember(server, ada, bob);
  const { project } = await createProject(server, ada, "WEB");
  const workspace = ada.workspaces[0]?.id as string;
  const as = (who: typeof ada) => (path: string) =>
    call(server, path.startsWith("PUT ") ? "PUT" : "GET", path.replace(/^PUT /, ""), {
      token: who.token,
    });
  const byAda = as(ada);
  const { body: manifest } = await call(
    server,
    "POST",
    `/api/github/app/manifest?workspace=${workspace}`,
    { token: ada.token },
  );
  await fetch(manifest.page_url);
  const { install_url } = (await byAda(`/api/workspaces/${workspace}/github/installations`)).body;
  await fetch(install_url);
  const available = (await byAda(`/api/workspaces/${workspace}/github/repos`)).body.repos;
  const website = available.find((r: Loose) => r.name === "website");
  const api = available.find((r: Loose) => r.name === "api");
  const linked = await call(server, "PUT", `/api/projects/${project.id}/github/repo`, {
    token: ada.token,
    body: website,
  });
  expect(linked.status).toBe(204);
  const at = (path: string, query: Record<string, string>) =>
    `/api/projects/${project.id}/github/${path}?${new URLSearchParams(query)}`;
  return {
    repo: website.full_name as string,
    unlinked: api.full_name as string,
    byAda,
    byBob: as(bob),
    byEve: as(eve),
    at,
  };
}

describe("a linked repository's activity", () => {
  it("details a pull request with its counts, checks, commits and files", async () => {
    const { repo, byBob, at } = await linkedTeam();
    const { status, body } = await byBob(at("pull", { repo, number: "10" }));
    expect(status).toBe(200);
    expect(body.pull).toMatchObject({
      number: 10,
      repo: { full_name: repo },
      changed_files: body.files.length,
      commit_count: body.commits.length,
    });
    expect(body.pull.checks).toBeUndefined();
    for (const key of ["title", "state", "author", "head", "base", "created_at", "url"]) {
      expect(typeof body.pull[key]).toBe("string");
    }
    expect(body.checks.length).toBeGreaterThan(0);
    expect(body.commits[0]).toEqual(
      expect.objectContaining({ sha: expect.stringMatching(/^[0-9a-f]{40}$/) }),
    );

    // Every pull request the list could open is there; others are not.
    expect((await byBob(at("pull", { repo, number: "999" }))).status).toBe(404);
    for (const number of ["0", "-1", "1.5", "ten", ""]) {
      expect((await byBob(at("pull", { repo, number }))).status).toBe(400);
    }
  });

  it("lists branches and each branch's own commits, the default one without a branch", async () => {
    const { repo, byAda, at } = await linkedTeam();
    const { body } = await byAda(at("branches", { repo }));
    expect(body.default_branch).toBe("main");
    expect(body.branches.map((b: Loose) => b.name)).toContain("develop");
    const main = (await byAda(at("commits", { repo }))).body.commits;
    const named = (await byAda(at("commits", { repo, branch: "main" }))).body.commits;
    const develop = (await byAda(at("commits", { repo, branch: "develop" }))).body.commits;
    expect(named).toEqual(main);
    expect(main.length).toBeGreaterThan(0);
    expect(develop.length).toBeGreaterThan(0);
    expect(develop.map((c: Loose) => c.sha)).not.toEqual(main.map((c: Loose) => c.sha));
    const unknown = await byAda(at("commits", { repo, branch: "no-such-branch" }));
    expect(unknown.status).toBe(404);
    expect(unknown.body.error.message).toContain("no-such-branch");
  });

  it("lists the file tree and reads files, and nothing outside it", async () => {
    const { repo, byBob, at } = await linkedTeam();
    const tree = (await byBob(at("files", { repo }))).body;
    expect(tree).toMatchObject({ repo, branch: "main", truncated: false });
    expect(tree.entries).toContainEqual({ path: "src", dir: true });
    expect(tree.entries).toContainEqual({ path: "src/util/format.ts", dir: false });

    const read = await byBob(at("files/read", { repo, path: "docs/guide.md" }));
    expect(read.status).toBe(200);
    expect(read.body.content).toContain(`Clone ${repo}`);
    expect((await byBob(at("files/read", { repo, path: "docs/missing.md" }))).status).toBe(404);
    // A folder is not a file, and no inherited member is one either.
    for (const path of ["src", "__proto__", "constructor", "toString"]) {
      expect((await byBob(at("files/read", { repo, path }))).status).toBe(404);
    }
    for (const path of [
      "../api/README.md",
      "/etc/passwd",
      "src/../README.md",
      "docs//guide.md",
      "",
    ]) {
      expect((await byBob(at("files/read", { repo, path }))).status).toBe(400);
    }
  });

  it("answers only for repositories linked to a project the caller can read", async () => {
    const { repo, unlinked, byAda, byEve, at } = await linkedTeam();
    const reads = [
      ["pull", { number: "10" }],
      ["branches", {}],
      ["commits", {}],
      ["files", {}],
      ["files/read", { path: "README.md" }],
    ] as const;
    for (const [path, query] of reads) {
      // Someone outside the workspace does not learn the project exists.
      expect((await byEve(at(path, { repo, ...query }))).status).toBe(404);
      // A repository the installation sees but this project has not linked.
      const other = await byAda(at(path, { repo: unlinked, ...query }));
      expect(other.status).toBe(404);
      expect(other.body.error.message).toBe("That repository is not linked to this project");
      expect((await byAda(at(path, { ...query }))).status).toBe(400);
      expect((await byAda(at(path, { repo, ...query }))).status).toBe(200);
    }
  });
});

describe("paths in a repository", () => {
  it("builds folders from file paths, each once, in path order", () => {
    expect(fileTree(["b/c/d.txt", "a.md", "b/e.txt"])).toEqual([
      { path: "a.md", dir: false },
      { path: "b", dir: true },
      { path: "b/c", dir: true },
      { path: "b/c/d.txt", dir: false },
      { path: "b/e.txt", dir: false },
    ]);
  });

  it.each(["..", "a/../b", "./a", "/a", "a/", "a\\b", "a\0b", ""])("refuses %j", (path) => {
    expect(() => treePath(path)).toThrow("path must name a file inside the repository");
  });

  it.each(["README.md", "src/util/format.ts", "docs/.hidden", "a..b"])("keeps %j", (path) => {
    expect(treePath(path)).toBe(path);
  });
});
