import { describe, expect, it } from "vitest";
import { providerRepo, pushProviderIssue } from "../src/ops/github-provider";
import { start } from "./support";

/** A server whose app is registered and installed for the account "acme-org". */
async function installed() {
  const server = await start();
  server.store.state.github = {
    app: { name: "Tovra", slug: "tovra", app_id: 1234 },
    installations: [{ workspace_id: "w1", account_login: "acme-org", installation_id: 101 }],
    links: [],
  };
  return server;
}

describe("the fake provider's repositories", () => {
  it("knows only repositories an installation sees", async () => {
    const server = await installed();
    expect(providerRepo(server.store, "acme-org/website")?.default_branch).toBe("main");
    expect(providerRepo(server.store, "acme-org/api")?.default_branch).toBe("trunk");
    for (const name of ["other-org/website", "acme-org/nothing", "acme-org", "acme-org/api/x"]) {
      expect(providerRepo(server.store, name)).toBeUndefined();
    }
    server.store.state.github.app = null;
    expect(providerRepo(server.store, "acme-org/website")).toBeUndefined();
  });

  it.each(["acme-org/website", "acme-org/api", "acme-org/archive"])(
    "seeds %s with the variety the screens show",
    async (fullName) => {
      const server = await installed();
      const repo = providerRepo(server.store, fullName);
      if (!repo) throw new Error("no repository");
      expect(new Set(repo.issues.map((i) => i.state))).toEqual(new Set(["open", "closed"]));
      const pulls = repo.pulls;
      expect(pulls.some((p) => p.state === "open" && !p.draft)).toBe(true);
      expect(pulls.some((p) => p.draft)).toBe(true);
      expect(pulls.some((p) => p.merged && p.state === "closed")).toBe(true);
      expect(pulls.some((p) => !p.merged && p.state === "closed")).toBe(true);
      expect(pulls.some((p) => p.files.length === 1 && p.commits.length === 1)).toBe(true);
      expect(pulls.some((p) => p.files.length === 2 && p.commits.length === 5)).toBe(true);
      expect(new Set(pulls.map((p) => p.mergeable))).toEqual(
        new Set(["clean", "conflicting", "unknown"]),
      );
      const marks = new Set(pulls.flatMap((p) => p.checks.map((c) => c.conclusion ?? c.status)));
      for (const mark of ["success", "failure", "skipped", "neutral", "in_progress", "queued"]) {
        expect(marks).toContain(mark);
      }
      expect(pulls.some((p) => p.labels.length > 0)).toBe(true);
      for (const p of pulls) {
        expect(p.additions).toBe(p.files.reduce((sum, f) => sum + f.additions, 0));
      }
      // Issues and pull requests share one number space, as on the real service.
      const numbers = [...repo.issues, ...pulls].map((x) => x.number);
      expect(new Set(numbers).size).toBe(numbers.length);

      expect(repo.branches.length).toBeGreaterThanOrEqual(2);
      expect(repo.branches[0]?.name).toBe(repo.default_branch);
      const [first, second] = repo.branches.map((b) => b.commits.map((c) => c.sha));
      expect(first?.some((sha) => second?.includes(sha))).toBe(false);
      for (const c of repo.branches.flatMap((b) => b.commits))
        expect(c.sha).toMatch(/^[0-9a-f]{40}$/);
      expect(Object.keys(repo.files)).toEqual(
        expect.arrayContaining(["README.md", "src/index.ts", "docs/guide.md"]),
      );
    },
  );

  it("has one repository past an import's cap of 500 on both kinds", async () => {
    const server = await installed();
    const archive = providerRepo(server.store, "acme-org/archive");
    expect(archive?.issues.length).toBeGreaterThan(500);
    expect(archive?.pulls.length).toBeGreaterThan(500);
  });

  it("gives the same data on every server", async () => {
    const [a, b] = [await installed(), await installed()];
    const strip = (fullName: string, server: typeof a) =>
      JSON.parse(JSON.stringify(providerRepo(server.store, fullName)));
    expect(strip("acme-org/api", a)).toEqual(strip("acme-org/api", b));
  });

  it("keeps pushed issues in the state, numbered after everything else, with a page", async () => {
    const server = await installed();
    const before = providerRepo(server.store, "acme-org/website");
    const highest = Math.max(
      ...[...(before?.issues ?? []), ...(before?.pulls ?? [])].map((x) => x.number),
    );
    const pushed = pushProviderIssue(server.store, "acme-org/website", {
      title: "From the app",
      body: "",
      author: "Ada",
    });
    expect(pushed).toMatchObject({ number: highest + 1, state: "open", title: "From the app" });
    expect(providerRepo(server.store, "acme-org/website")?.issues.at(-1)).toEqual(pushed);
    expect(server.store.state.github.pushed?.["acme-org/website"]).toEqual([pushed]);
    // Other repositories stay as they were.
    expect(
      providerRepo(server.store, "acme-org/api")?.issues.some((i) => i.title === "From the app"),
    ).toBe(false);
    expect(
      pushProviderIssue(server.store, "acme-org/nothing", { title: "x", body: "", author: "A" }),
    ).toBeUndefined();

    const page = await fetch(`${server.url}${pushed?.url}`);
    expect(page.status).toBe(200);
    expect(await page.text()).toContain("From the app");
    expect((await fetch(`${server.url}/fake-github/acme-org/website/issues/99999`)).status).toBe(
      404,
    );
  });
});
