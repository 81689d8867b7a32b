import { describe, expect, it } from "vitest";
import {
  addMember,
  call,
  createProject,
  type Loose,
  manualClock,
  openEvents,
  register,
  start,
} from "./support";

/**
 * Ada's workspace with the app registered and installed, a project WEB and Bob as a member;
 * Eve belongs to another workspace. `link(name)` links one of the provider's repositories.
 */
async function linkedTeam() {
  const time = manualClock();
  const server = await start({ clock: time.clock });
  const ada = await register(server, "Ada");
  const bob = await register(server, "Bob");
  const eve = await register(server, "Eve");
  await addMember(server, ada, bob);
  const { project } = await createProject(server, ada, "WEB");
  const workspace = ada.workspaces[0]?.id as string;
  const as = (who: typeof ada) => (method: string, path: string, body?: unknown) =>
    call(server, method, path, { token: who.token, body });
  const byAda = as(ada);
  const { body: manifest } = await byAda("POST", `/api/github/app/manifest?workspace=${workspace}`);
  await fetch(manifest.page_url);
  const { install_url } = (await byAda("GET", `/api/workspaces/${workspace}/github/installations`))
    .body;
  await fetch(install_url);
  const available = (await byAda("GET", `/api/workspaces/${workspace}/github/repos`)).body.repos;
  const link = async (name: string) => {
    const repo = available.find((r: Loose) => r.name === name);
    expect((await byAda("PUT", `/api/projects/${project.id}/github/repo`, repo)).status).toBe(204);
    const linked = (await byAda("GET", `/api/projects/${project.id}/github/repos`)).body.repos;
    return linked.find((r: Loose) => r.name === name) as { id: string; full_name: string };
  };
  return { server, time, ada, project, byAda, byBob: as(bob), byEve: as(eve), link };
}

function projectIssues(byWho: (m: string, p: string) => Promise<Loose>, projectId: string) {
  return byWho("GET", `/api/projects/${projectId}/issues`).then((r) => r.body.issues as Loose[]);
}

describe("importing a linked repository's issues and pull requests", () => {
  it("mirrors both kinds as project issues, then refreshes them on the next import", async () => {
    const { server, ada, project, byAda, byBob, link } = await linkedTeam();
    const website = await link("website");
    const events = await openEvents(server, ada.token);
    const first = await byBob("POST", `/api/projects/${project.id}/github/import`, {
      repo_id: website.id,
    });
    expect(first.status).toBe(200);
    expect(first.body.results).toEqual([
      {
        repo: website.full_name,
        issues: { created: 9, updated: 0 },
        prs: { created: 7, updated: 0 },
        truncated: false,
      },
    ]);
    const issues = await projectIssues(byAda, project.id);
    expect(issues).toHaveLength(16);
    expect(new Set(issues.map((i) => i.key)).size).toBe(16);
    const mirrors = issues.map((i) => i.github);
    expect(mirrors.filter((m) => m.kind === "issue")).toHaveLength(9);
    const merged = issues.find((i) => i.github.state === "merged");
    expect(merged).toMatchObject({
      status: "done",
      github: { kind: "pr", repo: website.full_name, url: expect.stringMatching(/\/pull\/\d+$/) },
    });
    expect(issues.find((i) => i.github.kind === "issue" && i.github.state === "open")?.status).toBe(
      "todo",
    );
    expect(issues.find((i) => i.github.state === "closed")?.status).toBe("done");
    // Open views hear of every new issue at once.
    await events.next((e) => e.type === "issue.created" && e.data.issue.id === merged.id);
    expect(events.events.filter((e) => e.type === "issue.created")).toHaveLength(16);

    const again = await byAda("POST", `/api/projects/${project.id}/github/import`, {});
    expect(again.body.results[0]).toMatchObject({
      issues: { created: 0, updated: 9 },
      prs: { created: 0, updated: 7 },
    });
    expect(await projectIssues(byAda, project.id)).toHaveLength(16);
  });

  it("takes at most 500 of each kind and says so", async () => {
    const { project, byAda, link } = await linkedTeam();
    const archive = await link("archive");
    const run = () =>
      byAda("POST", `/api/projects/${project.id}/github/import`, { repo_id: archive.id });
    expect((await run()).body.results[0]).toMatchObject({
      issues: { created: 500, updated: 0 },
      prs: { created: 500, updated: 0 },
      truncated: true,
    });
    expect((await run()).body.results[0]).toMatchObject({
      issues: { created: 0, updated: 500 },
      prs: { created: 0, updated: 500 },
      truncated: true,
    });
    expect(await projectIssues(byAda, project.id)).toHaveLength(1000);
  });

  it("reports a repository the provider cannot read, and refuses strangers and unknown links", async () => {
    const { server, project, byAda, byEve, link } = await linkedTeam();
    const website = await link("website");
    await link("api");
    server.store.state.github.installations = [];
    const all = await byAda("POST", `/api/projects/${project.id}/github/import`, {});
    expect(all.body.results).toEqual([
      { repo: website.full_name, error: expect.stringMatching(/cannot read/) },
      { repo: expect.stringMatching(/\/api$/), error: expect.stringMatching(/cannot read/) },
    ]);
    expect(
      (await byAda("POST", `/api/projects/${project.id}/github/import`, { repo_id: "nope" }))
        .status,
    ).toBe(404);
    expect((await byEve("POST", `/api/projects/${project.id}/github/import`, {})).status).toBe(404);
    expect(await projectIssues(byAda, project.id)).toEqual([]);
  });
});

describe("pushing a project issue to a repository", () => {
  it("opens it at the provider and mirrors it, once", async () => {
    const { server, ada, project, byAda, byBob, byEve, link } = await linkedTeam();
    const issue = (await byAda("POST", `/api/projects/${project.id}/issues`, { title: "Ship it" }))
      .body;
    const push = (who = byAda, body: unknown = {}) =>
      who("POST", `/api/issues/${issue.id}/github`, body);
    expect((await push()).status).toBe(400);

    const website = await link("website");
    expect((await push(byEve)).status).toBe(404);
    const events = await openEvents(server, ada.token);
    const pushed = await push(byBob);
    expect(pushed.status).toBe(200);
    expect(pushed.body.github).toEqual({
      kind: "issue",
      repo: website.full_name,
      number: 17,
      state: "open",
      url: `${server.url}/fake-github/${website.full_name}/issues/17`,
    });
    await events.next((e) => e.type === "issue.updated" && e.data.issue.github?.number === 17);
    const page = await fetch(pushed.body.github.url);
    expect(await page.text()).toContain("Ship it");
    expect((await push()).status).toBe(409);

    // A later import finds the pushed issue instead of mirroring it twice.
    const imported = await byAda("POST", `/api/projects/${project.id}/github/import`, {});
    expect(imported.body.results[0].issues).toEqual({ created: 9, updated: 1 });
    expect(
      (await projectIssues(byAda, project.id)).filter((i) => i.title === "Ship it"),
    ).toHaveLength(1);
  });

  it("needs the repository named when several are linked", async () => {
    const { project, byAda, link } = await linkedTeam();
    await link("website");
    const api = await link("api");
    const issue = (await byAda("POST", `/api/projects/${project.id}/issues`, { title: "Where?" }))
      .body;
    const push = (body: unknown) => byAda("POST", `/api/issues/${issue.id}/github`, body);
    expect((await push({})).status).toBe(400);
    expect((await push({ repo_id: "elsewhere" })).status).toBe(404);
    const pushed = await push({ repo_id: api.id });
    expect(pushed.body.github.repo).toBe(api.full_name);
  });
});

describe("the development summary", () => {
  it("lists open issues, open pull requests and recent commits per linked repository, cached for a minute", async () => {
    const { server, time, project, byAda, byBob, byEve, link } = await linkedTeam();
    const development = () => byBob("GET", `/api/projects/${project.id}/development`);
    expect((await development()).body).toEqual({ fetched_at: expect.any(String), repos: [] });
    expect((await byEve("GET", `/api/projects/${project.id}/development`)).status).toBe(404);

    const website = await link("website");
    const first = (await development()).body;
    const [entry] = first.repos;
    expect(entry.repo).toBe(website.full_name);
    expect(entry.error).toBeUndefined();
    expect(entry.issues).toHaveLength(6);
    expect(Object.keys(entry.issues[0]).sort()).toEqual(["number", "title", "updated_at", "url"]);
    expect(entry.prs.map((p: Loose) => p.draft)).toContain(true);
    expect(entry.prs.every((p: Loose) => p.base === "main" && p.head.startsWith("feature/"))).toBe(
      true,
    );
    expect(entry.commits).toHaveLength(10);
    expect(entry.commits[0]).toMatchObject({ sha: expect.stringMatching(/^[0-9a-f]{40}$/) });

    // A push shows only once the cached summary has run out.
    const issue = (await byAda("POST", `/api/projects/${project.id}/issues`, { title: "Fresh" }))
      .body;
    await byAda("POST", `/api/issues/${issue.id}/github`, {});
    time.advance(59_000);
    expect((await development()).body).toEqual(first);
    time.advance(2_000);
    const later = (await development()).body;
    expect(later.fetched_at > first.fetched_at).toBe(true);
    expect(later.repos[0].issues.map((i: Loose) => i.title)).toContain("Fresh");

    // Another set of linked repositories is fetched at once; an unreadable one carries its error.
    await link("api");
    server.store.state.github.installations = [];
    const unreadable = (await development()).body.repos;
    expect(unreadable).toHaveLength(2);
    expect(unreadable[1]).toMatchObject({
      error: expect.any(String),
      issues: [],
      prs: [],
      commits: [],
    });
  });
});

describe("the provider's addresses", () => {
  it("are absolute on the origin the browser reached, in every answer, and old relative ones are mended by an import", async () => {
    const { server, project, byAda, link } = await linkedTeam();
    const website = await link("website");
    const onServer = (url: unknown) =>
      expect(url).toMatch(new RegExp(`^${server.url}/fake-github/${website.full_name}(/|$)`));
    const get = async (path: string) => (await byAda("GET", path)).body;
    const workspace = (await get(`/api/projects/${project.id}`)).workspace_id;
    for (const repo of (await get(`/api/workspaces/${workspace}/github/repos`)).repos)
      expect(repo.url).toMatch(new RegExp(`^${server.url}/fake-github/`));
    onServer((await get(`/api/projects/${project.id}/github/repos`)).repos[0].url);

    const [summary] = (await get(`/api/projects/${project.id}/development`)).repos;
    for (const row of [...summary.issues, ...summary.prs, ...summary.commits]) onServer(row.url);
    const github = (path: string, query: Record<string, string>) =>
      get(`/api/projects/${project.id}/github/${path}?${new URLSearchParams(query)}`);
    const detail = await github("pull", { repo: website.full_name, number: "11" });
    const checkUrls = detail.checks.map((c: Loose) => c.url).filter(Boolean);
    expect(checkUrls.length).toBeGreaterThan(0);
    for (const url of [detail.pull.url, ...checkUrls, ...detail.commits.map((c: Loose) => c.url)])
      onServer(url);
    for (const commit of (await github("commits", { repo: website.full_name })).commits)
      onServer(commit.url);

    await byAda("POST", `/api/projects/${project.id}/github/import`, {});
    const issues = await projectIssues(byAda, project.id);
    for (const issue of issues) onServer(issue.github.url);
    expect((await fetch(issues[0]?.github.url)).status).toBe(200);

    // A record stored while the addresses were paths on this server gets its address on import.
    const stored = server.store.state.issues.find((i) => i.id === issues[0]?.id);
    if (!stored?.github) throw new Error("no mirrored issue");
    stored.github.url = stored.github.url.slice(server.url.length);
    await byAda("POST", `/api/projects/${project.id}/github/import`, {});
    onServer((await projectIssues(byAda, project.id)).find((i) => i.id === stored.id)?.github.url);
  });
});
