import { describe, expect, it } from "vitest";
import { addMember, call, createProject, type Loose, register, start } from "./support";

async function team() {
  const server = await start();
  const ada = await register(server, "Ada");
  const bob = await register(server, "Bob");
  await addMember(server, ada, bob);
  const { project } = await createProject(server, ada, "WEB");
  const workspace = ada.workspaces[0]?.id as string;
  const as = (who: typeof ada) => (method: string, path: string, body?: unknown) =>
    call(server, method, path, { token: who.token, body });
  return { server, workspace, project, byAda: as(ada), byBob: as(bob) };
}

/** What a browser does on the fake provider's pages: follow an address it was given. */
async function visit(address: string, init?: RequestInit) {
  return fetch(address, { redirect: "manual", ...init });
}

describe("source-hosting app and its fake provider", () => {
  it("is removed only by someone who manages every workspace that installed it", async () => {
    const { server, workspace, project, byAda, byBob } = await team();
    const eve = await register(server, "Eve");
    const byEve = (method: string, path: string) =>
      call(server, method, path, { token: eve.token });
    const { body: start } = await byAda("POST", `/api/github/app/manifest?workspace=${workspace}`);
    await visit(start.page_url);
    const { install_url } = (
      await byAda("GET", `/api/workspaces/${workspace}/github/installations`)
    ).body;
    await visit(install_url);
    const [website] = (await byAda("GET", `/api/workspaces/${workspace}/github/repos`)).body.repos;
    await byAda("PUT", `/api/projects/${project.id}/github/repo`, website);

    // Eve owns a workspace of her own; Bob is a member here (and owns his own workspace).
    for (const stranger of [byEve, byBob]) {
      const refused = await stranger("DELETE", "/api/github/app");
      expect(refused.status).toBe(403);
      expect(refused.body.error.message).toBeTruthy();
    }
    expect((await byAda("GET", "/api/github/app")).body.registered).toBe(true);
    expect(
      (await byAda("GET", `/api/projects/${project.id}/github/repos`)).body.repos,
    ).toHaveLength(1);
    expect((await byAda("DELETE", "/api/github/app")).status).toBe(204);
    expect((await byAda("GET", "/api/github/app")).body.registered).toBe(false);
  });

  it("registers through the manifest form, installs, links and unlinks a repository", async () => {
    const { workspace, project, byAda, byBob } = await team();
    expect((await byAda("GET", "/api/github/app")).body).toEqual({ registered: false });
    expect((await byBob("POST", `/api/github/app/manifest?workspace=${workspace}`)).status).toBe(
      403,
    );
    const { body: start } = await byAda("POST", `/api/github/app/manifest?workspace=${workspace}`);
    expect(start.manifest.name).toBe("Tovra");

    const posted = await visit(start.post_url, {
      method: "POST",
      headers: {
        "Content-Type": "application/x-www-form-urlencoded",
        Origin: "http://127.0.0.1:1234",
      },
      body: new URLSearchParams({ manifest: JSON.stringify(start.manifest) }).toString(),
    });
    expect(posted.status).toBe(303);
    expect(posted.headers.get("location")).toBe("http://127.0.0.1:1234/app/settings");
    const app = (await byAda("GET", "/api/github/app")).body;
    expect(app).toMatchObject({ registered: true, name: "Tovra", slug: "tovra" });

    const before = (await byAda("GET", `/api/workspaces/${workspace}/github/installations`)).body;
    expect(before.installations).toEqual([]);
    expect((await visit(before.install_url)).status).toBe(200);
    const after = (await byBob("GET", `/api/workspaces/${workspace}/github/installations`)).body;
    expect(after.installations).toHaveLength(1);
    const login = after.installations[0].account_login;

    const repos = (await byAda("GET", `/api/workspaces/${workspace}/github/repos`)).body.repos;
    expect(repos.map((r: Loose) => r.full_name)).toEqual([
      `${login}/website`,
      `${login}/api`,
      `${login}/archive`,
    ]);
    const website = repos[0];
    const link = (body: Loose) => byAda("PUT", `/api/projects/${project.id}/github/repo`, body);
    const linkBody = {
      installation_id: website.installation_id,
      owner: website.owner,
      name: website.name,
      default_branch: website.default_branch,
    };
    expect((await link(linkBody)).status).toBe(204);
    expect((await link(linkBody)).status).toBe(409);
    expect((await link({ ...linkBody, name: "elsewhere" })).status).toBe(400);
    // The default branch is the provider's, not whatever the client sent.
    const api = repos.find((r: Loose) => r.name === "api");
    expect(
      (await link({ installation_id: api.installation_id, owner: api.owner, name: "api" })).status,
    ).toBe(204);
    const linked = (await byBob("GET", `/api/projects/${project.id}/github/repos`)).body.repos;
    expect(linked).toEqual([
      expect.objectContaining({ full_name: `${login}/website`, default_branch: "main" }),
      expect.objectContaining({ full_name: `${login}/api`, default_branch: "trunk" }),
    ]);
    await byAda("DELETE", `/api/projects/${project.id}/github/repo/${linked[0].id}`);
    await byAda("DELETE", `/api/projects/${project.id}/github/repo/${linked[1].id}`);
    expect((await byAda("GET", `/api/projects/${project.id}/github/repos`)).body.repos).toEqual([]);

    // Removing the app forgets installations and links.
    expect((await byAda("DELETE", "/api/github/app")).status).toBe(204);
    expect((await byAda("GET", `/api/workspaces/${workspace}/github/repos`)).body.repos).toEqual(
      [],
    );
  });

  it("takes the linked owner's avatar as the project icon, and refuses without a link", async () => {
    const { workspace, project, byAda } = await team();
    const adopt = () => byAda("POST", `/api/projects/${project.id}/icon/github`);
    expect((await adopt()).status).toBe(400);
    const { body } = await byAda("POST", `/api/github/app/manifest?workspace=${workspace}`);
    await visit(body.page_url);
    const { install_url } = (
      await byAda("GET", `/api/workspaces/${workspace}/github/installations`)
    ).body;
    await visit(install_url);
    const [repo] = (await byAda("GET", `/api/workspaces/${workspace}/github/repos`)).body.repos;
    await byAda("PUT", `/api/projects/${project.id}/github/repo`, repo);
    const adopted = await adopt();
    expect(adopted.status).toBe(200);
    const picture = await byAda("GET", adopted.body.icon_url);
    expect(picture.status).toBe(200);
    expect(picture.headers.get("content-type")).toBe("image/png");
  });

  it("registers from the page a desktop opens in the browser", async () => {
    const { workspace, byAda } = await team();
    const { body } = await byAda("POST", `/api/github/app/manifest?workspace=${workspace}`);
    expect((await visit(body.page_url)).status).toBe(200);
    expect((await byAda("GET", "/api/github/app")).body.registered).toBe(true);
  });
});
