import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RepoLink } from "../../../../src/core/records";
import { GitHubSection } from "../../../../src/features/integrations/github/GitHubSection";
import { isLinked } from "../../../../src/features/integrations/github/RepositoriesBlock";

const mocks = vi.hoisted(() => ({
  api: {
    getGitHubApp: vi.fn(),
    githubManifest: vi.fn(),
    listGitHubInstallations: vi.fn(),
    deleteGitHubApp: vi.fn(),
  },
  openExternal: vi.fn(),
}));
vi.mock("../../../../src/core/api/facade", () => ({ api: mocks.api }));
vi.mock("../../../../src/core/session", async (original) => ({
  ...(await original<object>()),
  openExternal: mocks.openExternal,
}));

const workspace = { id: "w1", name: "Acme", slug: "acme", role: "owner" as const, created_at: "" };
const manifest = { name: "Tovra", url: "https://tovra.example" };

beforeEach(() => {
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.openExternal.mockReset();
  mocks.api.getGitHubApp.mockResolvedValue({ registered: false });
  mocks.api.githubManifest.mockResolvedValue({
    manifest,
    post_url: "https://github.example/settings/apps/new",
    page_url: "https://tovra.example/github/register",
  });
});
afterEach(() => {
  cleanup();
  for (const form of document.querySelectorAll("form")) form.remove();
});

async function register(canManage = true) {
  render(() => <GitHubSection workspace={workspace} canManage={canManage} />);
  return screen.findByRole("button", { name: "Register Tovra as a GitHub App" });
}

describe("app registration", () => {
  it("stays on the page when the browser opened the registration page", async () => {
    mocks.openExternal.mockResolvedValue(true);
    const submit = vi.spyOn(HTMLFormElement.prototype, "submit").mockImplementation(() => {});
    fireEvent.click(await register());
    await vi.waitFor(() =>
      expect(mocks.openExternal).toHaveBeenCalledWith("https://tovra.example/github/register"),
    );
    expect(submit).not.toHaveBeenCalled();
    expect(mocks.api.githubManifest).toHaveBeenCalledWith("w1");
    submit.mockRestore();
  });

  it("posts the manifest as a form field when no browser took it", async () => {
    mocks.openExternal.mockResolvedValue(false);
    let sent: HTMLFormElement | undefined;
    const submit = vi.spyOn(HTMLFormElement.prototype, "submit").mockImplementation(function (
      this: HTMLFormElement,
    ) {
      sent = this;
    });
    fireEvent.click(await register());
    await vi.waitFor(() => expect(sent).toBeDefined());
    expect(sent?.method.toLowerCase()).toBe("post");
    expect(sent?.action).toBe("https://github.example/settings/apps/new");
    const field = sent?.querySelector("input[name=manifest]") as HTMLInputElement;
    expect(field.type).toBe("hidden");
    expect(JSON.parse(field.value)).toEqual(manifest);
    submit.mockRestore();
  });

  it("shows why registration could not start", async () => {
    mocks.api.githubManifest.mockRejectedValue(new Error(""));
    fireEvent.click(await register());
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Could not start GitHub registration",
    );
  });

  it("offers a member nothing to register", async () => {
    render(() => <GitHubSection workspace={workspace} canManage={false} />);
    await screen.findByText(/Connect GitHub to mirror issues/);
    await new Promise((r) => setTimeout(r, 0));
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("a registered app", () => {
  it("shows the card and installations, and removes after a second click", async () => {
    mocks.api.getGitHubApp.mockResolvedValue({
      registered: true,
      name: "",
      slug: "tovra",
      app_id: 42,
      install_url: "https://github.example/apps/tovra/installations/new",
    });
    mocks.api.listGitHubInstallations.mockResolvedValue({
      installations: [{ account_login: "acme-org", installation_id: 7 }],
    });
    render(() => <GitHubSection workspace={workspace} canManage />);
    await screen.findByText("tovra");
    expect(screen.getByText("app #42")).toBeTruthy();
    await screen.findByText("acme-org");
    expect(screen.getByText("#7")).toBeTruthy();

    mocks.api.deleteGitHubApp.mockResolvedValue(undefined);
    mocks.api.getGitHubApp.mockResolvedValue({ registered: false });
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    expect(mocks.api.deleteGitHubApp).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Confirm remove" }));
    await screen.findByRole("button", { name: "Register Tovra as a GitHub App" });
  });

  it.each([
    [{ installations: [] }, "None yet — install the app on a GitHub account or organization."],
    [new Error("down"), "Could not load installations"],
  ])("tells about installations: %s", async (answer, text) => {
    mocks.api.getGitHubApp.mockResolvedValue({ registered: true, name: "Tovra", app_id: 1 });
    if (answer instanceof Error) mocks.api.listGitHubInstallations.mockRejectedValue(answer);
    else mocks.api.listGitHubInstallations.mockResolvedValue(answer);
    render(() => <GitHubSection workspace={workspace} canManage />);
    await screen.findByText(text);
  });
});

describe("linked repositories", () => {
  const repo = (owner: string, name: string, id = `${owner}/${name}`) =>
    ({ id, owner, name }) as RepoLink;
  it("match by owner and name, whatever the id", () => {
    const linked = [repo("acme", "web", "link-1")];
    expect(isLinked(repo("acme", "web", "avail-9"), linked)).toBe(true);
    expect(isLinked(repo("acme", "api"), linked)).toBe(false);
    expect(isLinked(repo("other", "web"), linked)).toBe(false);
  });
});
