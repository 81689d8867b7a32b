import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClientError } from "../../../src/core/api/error";
import { SessionProvider } from "../../../src/core/auth/session-context";
import { AppRoutes } from "../../../src/core/routes";
import * as screens from "../../../src/core/screens";

const mocks = vi.hoisted(() => ({
  api: {
    session: vi.fn(),
    logout: vi.fn(),
    listProjects: vi.fn(),
    forgotPassword: vi.fn(),
    resetPassword: vi.fn(),
  },
  clientFor: vi.fn(),
}));
vi.mock("../../../src/core/api/facade", () => ({ api: mocks.api }));
vi.mock("../../../src/core/auth/server-client", () => ({ clientFor: mocks.clientFor }));
// The application shell's badges listen to the event stream, which a test document lacks.
vi.mock("../../../src/core/events", () => import("../../support/fake-events"));

const user = { id: "u1", email: "ada@example.com", name: "Ada", avatar_url: null, created_at: "" };

function open(path: string) {
  window.history.replaceState(null, "", path);
  render(() => (
    <SessionProvider>
      <AppRoutes />
    </SessionProvider>
  ));
}

function fill(label: string, value: string) {
  fireEvent.input(screen.getByLabelText(label), { target: { value } });
}

function submitButton(name: string | RegExp) {
  return screen.getByRole("button", { name });
}

// The sign-in pages' code loads at their first opening (a cold transform here); once, up front.
beforeAll(async () => {
  const { LoginPage, RegisterPage, ForgotPage, ResetPage } = screens;
  await Promise.all([LoginPage, RegisterPage, ForgotPage, ResetPage].map((page) => page.preload()));
});

beforeEach(() => {
  localStorage.clear();
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response(null, { status: 404 })),
  );
  for (const fn of Object.values(mocks.api)) fn.mockReset();
  mocks.clientFor.mockReset();
  mocks.api.session.mockRejectedValue(new ApiClientError(401, "no session"));
  mocks.api.listProjects.mockResolvedValue({ projects: [] });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("sign in", () => {
  it.each([
    [new ApiClientError(401, "unauthorized"), "Invalid email or password"],
    [new ApiClientError(500, "database is down"), "database is down"],
    [new TypeError("Failed to fetch"), "Failed to fetch"],
    [new Error(""), "Sign in failed"],
  ])("shows %s as %j and the pending label while it runs", async (failure, text) => {
    let reject!: (e: unknown) => void;
    mocks.clientFor.mockReturnValue({ login: () => new Promise((_, r) => (reject = r)) });
    open("/login");
    await screen.findByRole("heading", { name: "Sign in" });
    fill("Email", "ada@example.com");
    fill("Password", "wrong");
    fireEvent.click(submitButton("Sign in"));
    expect(submitButton("Signing in...").hasAttribute("disabled")).toBe(true);
    reject(failure);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(submitButton("Sign in").hasAttribute("disabled")).toBe(false);
  });

  it("offers the stored server, trims it, and lands in the application on success", async () => {
    localStorage.setItem("tovra.serverUrl", "https://tovra.example");
    const login = vi.fn().mockResolvedValue({ token: "t", user, workspaces: [] });
    mocks.clientFor.mockReturnValue({ login });
    open("/login");
    const server = (await screen.findByLabelText("Server URL")) as HTMLInputElement;
    expect(server.value).toBe("https://tovra.example");
    expect(screen.getByRole("button", { name: "This server" })).toBeTruthy();
    expect(
      screen.getByRole("button", { name: "Work locally on this device — no server needed" }),
    ).toBeTruthy();
    fill("Server URL", "  https://other.example/  ");
    fill("Email", "ada@example.com");
    fill("Password", "pw");
    fireEvent.click(submitButton("Sign in"));
    await vi.waitFor(() => expect(window.location.pathname).toBe("/app"));
    expect(mocks.clientFor).toHaveBeenCalledWith("https://other.example");
    expect(localStorage.getItem("tovra.serverUrl")).toBe("https://other.example");
  });

  it("hides the server choices and local mode in a browser with nothing stored", async () => {
    open("/login");
    await screen.findByRole("heading", { name: "Sign in" });
    expect(screen.queryByLabelText("Server URL")).toBeNull();
    expect(screen.queryByRole("button", { name: "Different server" })).toBeNull();
    expect(screen.queryByText(/Work locally/)).toBeNull();
    expect(screen.queryByText(/Sign in via browser/)).toBeNull();
    expect(screen.getByText("Forgot password?").getAttribute("href")).toBe("/forgot");
    expect(screen.getByText("Create an account").getAttribute("href")).toBe("/register");
  });
});

describe("create account", () => {
  it("shows the server's message, or the fallback for other failures", async () => {
    mocks.clientFor.mockReturnValue({
      register: vi
        .fn()
        .mockRejectedValueOnce(new ApiClientError(409, "email already registered"))
        .mockRejectedValueOnce(new TypeError("Failed to fetch")),
    });
    open("/register");
    await screen.findByRole("heading", { name: "Create your account" });
    fill("Name", "Ada");
    fill("Email", "ada@example.com");
    fill("Password", "pw");
    fireEvent.click(submitButton("Create account"));
    expect(await screen.findByText("email already registered")).toBeTruthy();
    fireEvent.click(submitButton("Create account"));
    expect(await screen.findByText("Registration failed")).toBeTruthy();
  });
});

describe("password reset", () => {
  it("says the same thing whether the request worked or not", async () => {
    mocks.api.forgotPassword.mockRejectedValue(new ApiClientError(404, "no such account"));
    open("/forgot");
    await screen.findByRole("heading", { name: "Reset your password" });
    fill("Email", "nobody@example.com");
    fireEvent.click(submitButton("Send reset link"));
    expect(
      await screen.findByText("If an account exists for that email, a reset link was sent."),
    ).toBeTruthy();
    expect(screen.queryByText("no such account")).toBeNull();
    expect(mocks.api.forgotPassword).toHaveBeenCalledWith("nobody@example.com");
  });

  it("shows no form without a token", async () => {
    open("/reset");
    await screen.findByText(/This reset link is missing its token/);
    expect(screen.getByText("new one").getAttribute("href")).toBe("/forgot");
    expect(screen.queryByLabelText("New password")).toBeNull();
  });

  it("sends nothing when the passwords differ, maps 400, and confirms success", async () => {
    mocks.api.resetPassword
      .mockRejectedValueOnce(new ApiClientError(400, "bad token"))
      .mockResolvedValueOnce(undefined);
    open("/reset?token=tok-1");
    await screen.findByRole("heading", { name: "Set a new password" });
    fill("New password", "one");
    fill("Confirm password", "two");
    fireEvent.click(submitButton("Update password"));
    expect(await screen.findByText("Passwords do not match")).toBeTruthy();
    expect(mocks.api.resetPassword).not.toHaveBeenCalled();

    fill("Confirm password", "one");
    fireEvent.click(submitButton("Update password"));
    expect(await screen.findByText("This reset link is invalid or has expired")).toBeTruthy();
    expect(mocks.api.resetPassword).toHaveBeenCalledWith("tok-1", "one");
    fireEvent.click(submitButton("Update password"));
    expect(await screen.findByText(/Password updated\./)).toBeTruthy();
    expect(screen.getByText("Sign in").getAttribute("href")).toBe("/login");
  });
});
