import { mkdirSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { call, createProject, register, start, tempDir } from "./support";

/** A project linked to a folder with a few files, and a secret file beside the folder. */
async function linked() {
  const server = await start();
  const ada = await register(server, "Ada");
  const { project } = await createProject(server, ada, "FILES");
  const base = tempDir();
  const root = join(base, "repo");
  mkdirSync(join(root, "src", "lib"), { recursive: true });
  mkdirSync(join(root, ".git"));
  mkdirSync(join(root, "node_modules", "x"), { recursive: true });
  writeFileSync(join(root, "README.md"), "# Repo\n");
  writeFileSync(join(root, "src", "main.ts"), "console.log(1);\n");
  writeFileSync(join(root, "src", "lib", "util.ts"), "export {};\n");
  writeFileSync(join(root, ".git", "HEAD"), "ref\n");
  writeFileSync(join(root, "node_modules", "x", "index.js"), "\n");
  writeFileSync(join(base, "secret.txt"), "do not read\n");
  symlinkSync(join(base, "secret.txt"), join(root, "leak.txt"));
  symlinkSync(base, join(root, "up"));
  symlinkSync(join(root, "README.md"), join(root, "readme-link.md"));
  const byAda = (method: string, path: string, body?: unknown) =>
    call(server, method, path, { token: ada.token, body });
  await byAda("PUT", `/api/projects/${project.id}/local_path`, { path: root });
  const files = `/api/projects/${project.id}/files`;
  return { byAda, files, project };
}

describe("project files", () => {
  it("lists the folder recursively without hidden tooling folders or symbolic links", async () => {
    const { byAda, files } = await linked();
    const res = await byAda("GET", `${files}?path=&recursive=1`);
    expect(res.body).toEqual({
      entries: [{ path: "README.md" }, { path: "src/main.ts" }, { path: "src/lib/util.ts" }],
      truncated: false,
    });
    const top = await byAda("GET", `${files}?path=src`);
    expect(top.body.entries).toEqual([{ path: "src/lib", dir: true }, { path: "src/main.ts" }]);
  });

  it("reads a file inside the folder, also through a link that stays inside", async () => {
    const { byAda, files } = await linked();
    const res = await byAda("GET", `${files}/read?path=${encodeURIComponent("src/main.ts")}`);
    expect(res.body.content).toBe("console.log(1);\n");
    const viaLink = await byAda("GET", `${files}/read?path=readme-link.md`);
    expect(viaLink.body.content).toBe("# Repo\n");
  });

  it.each([
    ["a parent segment", "../secret.txt"],
    ["a parent segment further in", "src/../../secret.txt"],
    ["an absolute path", "/etc/passwd"],
    ["a symbolic link to a file outside", "leak.txt"],
    ["a path through a symbolic link to a folder outside", "up/secret.txt"],
  ])("refuses %s", async (_, path) => {
    const { byAda, files } = await linked();
    const read = await byAda("GET", `${files}/read?path=${encodeURIComponent(path)}`);
    expect(read.status).toBe(403);
    expect(read.body.error.message).toBe("path is outside the linked folder");
    expect(JSON.stringify(read.body)).not.toContain("do not read");
    const listing = await byAda("GET", `${files}?path=${encodeURIComponent(path)}`);
    expect(listing.status).toBe(403);
  });

  it("answers 404 without a linked folder or for a missing file", async () => {
    const { byAda, files, project } = await linked();
    expect((await byAda("GET", `${files}/read?path=nope.txt`)).status).toBe(404);
    await byAda("PUT", `/api/projects/${project.id}/local_path`, { path: null });
    expect((await byAda("GET", `${files}?path=`)).status).toBe(404);
  });
});
