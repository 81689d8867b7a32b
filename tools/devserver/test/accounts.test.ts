import { request } from "node:http";
import { describe, expect, it } from "vitest";
import { call, manualClock, register, start } from "./support";

describe("accounts", () => {
  it("signs up, signs in with the password and answers the session for the token", async () => {
    const server = await start();
    const signup = await call(server, "POST", "/api/auth/register", {
      body: { name: "Grace Hopper", email: "grace@example.com", password: "cobol" },
    });
    expect(signup.status).toBe(200);
    expect(signup.body.token).toMatch(/^[\w-]{40,}$/);
    expect(signup.body.user).toMatchObject({ name: "Grace Hopper", email: "grace@example.com" });
    expect(signup.body.user).not.toHaveProperty("password_hash");
    // Registering made the person's own workspace, which they own.
    expect(signup.body.workspaces).toEqual([expect.objectContaining({ role: "owner" })]);

    const login = await call(server, "POST", "/api/auth/login", {
      body: { email: "GRACE@example.com", password: "cobol" },
    });
    expect(login.status).toBe(200);
    expect(login.body.token).not.toBe(signup.body.token);

    const session = await call(server, "GET", "/api/auth/session", { token: login.body.token });
    expect(session.status).toBe(200);
    expect(session.body.user.id).toBe(signup.body.user.id);
    expect(session.body.workspaces).toEqual(signup.body.workspaces);
  });

  it("refuses wrong passwords, unknown addresses and a second account for one address", async () => {
    const server = await start();
    const ada = await register(server);
    for (const body of [
      { email: ada.user.email, password: "wrong" },
      { email: "nobody@example.com", password: "correct horse" },
      { email: ada.user.email },
    ]) {
      const res = await call(server, "POST", "/api/auth/login", { body });
      expect(res.status).toBe(401);
      expect(res.body).toEqual({ error: { message: "Invalid email or password" } });
    }
    const again = await call(server, "POST", "/api/auth/register", {
      body: { name: "Twin", email: ada.user.email.toUpperCase(), password: "x" },
    });
    expect(again.status).toBe(409);
    const bad = await call(server, "POST", "/api/auth/register", {
      body: { name: "No mail", email: "not-an-address", password: "x" },
    });
    expect(bad.status).toBe(400);
  });

  it("keeps passwords only as scrypt hashes and tokens only as digests", async () => {
    const server = await start();
    const ada = await register(server);
    const stored = JSON.stringify(server.store.state);
    expect(stored).not.toContain("correct horse");
    expect(stored).not.toContain(ada.token);
    expect(server.store.state.users[0]?.password_hash).toMatch(/^scrypt\$/);
  });

  it("answers 401 without a token, with an unknown one, and after signing out", async () => {
    const server = await start();
    const ada = await register(server);
    expect((await call(server, "GET", "/api/projects")).status).toBe(401);
    const forged = await call(server, "GET", "/api/projects", { token: "not-a-token" });
    expect(forged.status).toBe(401);
    expect(forged.body.error.message).toBeTruthy();
    // The query token is for streams and downloads only.
    const viaQuery = await call(server, "GET", `/api/projects?access_token=${ada.token}`);
    expect(viaQuery.status).toBe(401);

    expect((await call(server, "GET", "/api/projects", { token: ada.token })).status).toBe(200);
    expect((await call(server, "POST", "/api/auth/logout", { token: ada.token })).status).toBe(204);
    expect((await call(server, "GET", "/api/projects", { token: ada.token })).status).toBe(401);
  });

  it.each([
    ["the listener's own address", undefined, ""],
    ["the configured public address", "https://tovra.example.org/", "https://tovra.example.org"],
  ])("builds the reset link from %s, never from the Host header", async (_, publicUrl, base) => {
    const links: string[] = [];
    const server = await start({ mailer: (_to, link) => links.push(link), publicUrl });
    const ada = await register(server);
    const body = JSON.stringify({ email: ada.user.email });
    const target = new URL("/api/auth/password/forgot", server.url);
    await new Promise<void>((done, fail) => {
      const req = request(
        target,
        { method: "POST", headers: { Host: "evil.example", "Content-Type": "application/json" } },
        (res) => res.resume().on("end", done),
      );
      req.on("error", fail);
      req.end(body);
    });
    expect(links).toHaveLength(1);
    expect(new URL(links[0] as string).origin).toBe(base || server.url);
    expect(links[0]).toMatch(/\/reset\?token=/);
  });

  it("resets a password once through the printed link, which expires", async () => {
    const links: string[] = [];
    const time = manualClock();
    const server = await start({ mailer: (_to, link) => links.push(link), clock: time.clock });
    const ada = await register(server);

    const unknown = await call(server, "POST", "/api/auth/password/forgot", {
      body: { email: "nobody@example.com" },
    });
    expect(unknown.status).toBe(204);
    expect(links).toHaveLength(0);

    await call(server, "POST", "/api/auth/password/forgot", { body: { email: ada.user.email } });
    expect(links).toHaveLength(1);
    const token = new URL(links[0] as string).searchParams.get("token") as string;
    expect(new URL(links[0] as string).pathname).toBe("/reset");

    const reset = () =>
      call(server, "POST", "/api/auth/password/reset", { body: { token, password: "new secret" } });
    expect((await reset()).status).toBe(204);
    const reused = await reset();
    expect(reused.status).toBe(400);
    expect(reused.body.error.message).toBe("This reset link is invalid or has expired");
    const login = await call(server, "POST", "/api/auth/login", {
      body: { email: ada.user.email, password: "new secret" },
    });
    expect(login.status).toBe(200);

    await call(server, "POST", "/api/auth/password/forgot", { body: { email: ada.user.email } });
    const late = new URL(links[1] as string).searchParams.get("token");
    time.advance(2 * 60 * 60 * 1000);
    const expired = await call(server, "POST", "/api/auth/password/reset", {
      body: { token: late, password: "too late" },
    });
    expect(expired.status).toBe(400);
  });

  it("changes the password only with the current one, and updates the profile", async () => {
    const server = await start();
    const ada = await register(server);
    const wrong = await call(server, "POST", "/api/auth/password/change", {
      token: ada.token,
      body: { current_password: "guess", new_password: "next" },
    });
    expect(wrong.status).toBe(401);
    expect(wrong.body.error.message).toBe("Current password is incorrect");
    const right = await call(server, "POST", "/api/auth/password/change", {
      token: ada.token,
      body: { current_password: "correct horse", new_password: "next" },
    });
    expect(right.status).toBe(204);
    const login = await call(server, "POST", "/api/auth/login", {
      body: { email: ada.user.email, password: "next" },
    });
    expect(login.status).toBe(200);

    const colour = await call(server, "PATCH", "/api/auth/me", {
      token: ada.token,
      body: { name_color: "#3b82f6" },
    });
    expect(colour.body.name_color).toBe("#3b82f6");
    const cleared = await call(server, "PATCH", "/api/auth/me", {
      token: ada.token,
      body: { name_color: "" },
    });
    expect(cleared.body).not.toHaveProperty("name_color");
    const invalid = await call(server, "PATCH", "/api/auth/me", {
      token: ada.token,
      body: { name_color: "red" },
    });
    expect(invalid.status).toBe(400);
  });
});
