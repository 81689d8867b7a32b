import { describe, expect, it } from "vitest";
import { call, manualClock, register, start } from "./support";

const poll = (server: Awaited<ReturnType<typeof start>>, code: string) =>
  call(server, "GET", `/api/auth/browser/poll?code=${encodeURIComponent(code)}`);

describe("browser sign-in", () => {
  it("gives the desktop a token once a signed-in person approved the code, and only once", async () => {
    const server = await start();
    const ada = await register(server);
    const started = await call(server, "POST", "/api/auth/browser/start");
    expect(started.status).toBe(200);
    const { code } = started.body;
    expect(code).toMatch(/^[\w-]{20,}$/);

    expect((await poll(server, code)).body).toEqual({ status: "pending" });

    // Only a signed-in person can approve.
    const anonymous = await call(server, "POST", "/api/auth/browser/approve", { body: { code } });
    expect(anonymous.status).toBe(401);

    const approve = () =>
      call(server, "POST", "/api/auth/browser/approve", { token: ada.token, body: { code } });
    expect((await approve()).status).toBe(204);
    const twice = await approve();
    expect(twice.status).toBe(409);
    expect(twice.body.error.message).toBeTruthy();

    const approved = await poll(server, code);
    expect(approved.body.status).toBe("approved");
    const session = await call(server, "GET", "/api/auth/session", { token: approved.body.token });
    expect(session.body.user.id).toBe(ada.user.id);

    // The token is handed out once.
    expect((await poll(server, code)).status).toBe(409);
  });

  it("refuses unknown codes and codes older than ten minutes", async () => {
    const time = manualClock();
    const server = await start({ clock: time.clock });
    const ada = await register(server);
    const unknown = await call(server, "POST", "/api/auth/browser/approve", {
      token: ada.token,
      body: { code: "no-such-code" },
    });
    expect(unknown.status).toBe(404);
    expect((await poll(server, "no-such-code")).status).toBe(404);
    expect((await call(server, "GET", "/api/auth/browser/poll")).status).toBe(400);

    const { code } = (await call(server, "POST", "/api/auth/browser/start")).body;
    time.advance(10 * 60 * 1000 - 1);
    expect((await poll(server, code)).body.status).toBe("pending");
    time.advance(1);
    const late = await call(server, "POST", "/api/auth/browser/approve", {
      token: ada.token,
      body: { code },
    });
    expect(late.status).toBe(404);
    expect((await poll(server, code)).status).toBe(404);
  });

  it("lets an approved code expire when the desktop never collects it", async () => {
    const time = manualClock();
    const server = await start({ clock: time.clock });
    const ada = await register(server);
    const { code } = (await call(server, "POST", "/api/auth/browser/start")).body;
    await call(server, "POST", "/api/auth/browser/approve", { token: ada.token, body: { code } });
    time.advance(10 * 60 * 1000);
    expect((await poll(server, code)).status).toBe(404);
  });
});
