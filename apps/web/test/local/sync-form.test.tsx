import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, describe, expect, it } from "vitest";
import type { Api } from "../../src/core/api/types";
import { createSectionReport, ReportLines } from "../../src/core/settings/section";
import { LocalCopyForm } from "../../src/local/SyncForm";
import { localDevice } from "./support";

/** A server that signs in and answers every other call with a new id, or refuses `login`. */
function client(refuse?: string) {
  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => {
    release = resolve;
  });
  let next = 0;
  const make = () =>
    new Proxy({} as Api, {
      get: (_t, name: string) => async () => {
        if (name === "login") {
          await held;
          if (refuse) throw new Error(refuse);
          return { token: "t", workspaces: [{ id: "w" }] };
        }
        return { id: `s${++next}`, todos: [] };
      },
    });
  return { make, release: () => release() };
}

async function mount(refuse?: string) {
  const { store, ops } = await localDevice();
  await ops.createProject({ name: "Alpha", key: "ALP" });
  const server = client(refuse);
  const report = createSectionReport();
  render(() => (
    <>
      <LocalCopyForm
        report={report}
        dependencies={{ store, client: server.make, readAttachment: async () => undefined }}
      />
      <ReportLines report={report} />
    </>
  ));
  fireEvent.input(screen.getByLabelText("Server URL"), { target: { value: "https://x" } });
  fireEvent.input(screen.getByLabelText("Account email"), { target: { value: "a@b.c" } });
  fireEvent.input(screen.getByLabelText("Account password"), { target: { value: "pw" } });
  fireEvent.submit(screen.getByRole("form", { name: "Sync to server" }));
  return { store, server };
}

afterEach(() => cleanup());

describe("the copy form", () => {
  it("shows the step while it runs and the five counts when done", async () => {
    const { store, server } = await mount();
    expect(screen.getByRole("button", { name: "Syncing..." })).toBeTruthy();
    expect((await screen.findByText("Signing in…")).textContent).toBe("Signing in…");
    server.release();
    await screen.findByText(
      "Synced 1 project(s), 0 message(s), 0 issue(s), 0 todo(s), 0 brief(s). Local data is unchanged.",
    );
    expect(screen.queryByText(/…$/)).toBeNull();
    expect(screen.getByRole("button", { name: "Sync to server" })).toBeTruthy();
    expect(store.document.synced_at).toBeTruthy();
  });

  it("shows the server's message when the copy fails", async () => {
    const { store, server } = await mount("invalid email or password");
    server.release();
    expect((await screen.findByRole("alert")).textContent).toBe("invalid email or password");
    expect(store.document.synced_at).toBeUndefined();
  });
});
