import { randomBytes } from "node:crypto";
import { describe, expect, it } from "vitest";
import { parseMultipart } from "../src/multipart";
import { addMember, call, createProject, register, start } from "./support";

function form(bytes: Uint8Array, name: string, type: string): FormData {
  const data = new FormData();
  data.append("file", new Blob([bytes], { type }), name);
  return data;
}

describe("uploads and downloads", () => {
  it("round-trips an attachment byte for byte, with the token in the query as well", async () => {
    const server = await start();
    const ada = await register(server);
    const { project, chatId } = await createProject(server, ada);
    // Bytes that look like multipart framing must survive.
    const bytes = Buffer.concat([
      randomBytes(100_000),
      Buffer.from("\r\n--boundary\r\n"),
      randomBytes(10),
    ]);

    const uploaded = await call(server, "POST", `/api/projects/${project.id}/attachments`, {
      token: ada.token,
      body: form(bytes, "report näive.pdf", "application/pdf"),
    });
    expect(uploaded.status).toBe(200);
    expect(uploaded.body).toMatchObject({
      project_id: project.id,
      filename: "report näive.pdf",
      content_type: "application/pdf",
      size_bytes: bytes.length,
    });

    const path = `/api/projects/${project.id}/attachments/${uploaded.body.id}/download`;
    const ways: { url: string; headers: Record<string, string> }[] = [
      { url: path, headers: { Authorization: `Bearer ${ada.token}` } },
      { url: `${path}?access_token=${encodeURIComponent(ada.token)}`, headers: {} },
    ];
    for (const init of ways) {
      const res = await fetch(server.url + init.url, { headers: init.headers });
      expect(res.status).toBe(200);
      expect(res.headers.get("content-type")).toBe("application/pdf");
      expect(res.headers.get("content-disposition")).toContain("attachment");
      expect(Buffer.from(await res.arrayBuffer()).equals(bytes)).toBe(true);
    }
    expect((await fetch(server.url + path)).status).toBe(401);

    // Attached to a message, the record travels without contents.
    const posted = await call(server, "POST", `/api/conversations/${chatId}/messages`, {
      token: ada.token,
      body: { body: "", attachment_ids: [uploaded.body.id] },
    });
    expect(posted.body.attachments).toEqual([uploaded.body]);
  });

  it("refuses files above 25 MiB with 413 and keeps nothing", async () => {
    const server = await start();
    const ada = await register(server);
    const { project } = await createProject(server, ada);
    const res = await call(server, "POST", `/api/projects/${project.id}/attachments`, {
      token: ada.token,
      body: form(new Uint8Array(25 * 1024 * 1024 + 1), "big.bin", "application/octet-stream"),
    });
    expect(res.status).toBe(413);
    expect(res.body.error.message).toBe("Files can be at most 25 MiB");
    expect(server.store.state.attachments).toEqual({});

    const exact = await call(server, "POST", `/api/projects/${project.id}/attachments`, {
      token: ada.token,
      body: form(new Uint8Array(25 * 1024 * 1024), "limit.bin", "application/octet-stream"),
    });
    expect(exact.status).toBe(200);
  });

  it("hides attachments from people outside the project's workspace", async () => {
    const server = await start();
    const ada = await register(server);
    const eve = await register(server, "Eve");
    const { project } = await createProject(server, ada);
    const uploaded = await call(server, "POST", `/api/projects/${project.id}/attachments`, {
      token: ada.token,
      body: form(Buffer.from("secret"), "a.txt", "text/plain"),
    });
    const path = `/api/projects/${project.id}/attachments/${uploaded.body.id}/download`;
    expect((await call(server, "GET", path, { token: eve.token })).status).toBe(404);
    // Eve's own project does not open other projects' attachments either.
    const own = await createProject(server, eve, "EVE");
    const sideways = `/api/projects/${own.project.id}/attachments/${uploaded.body.id}/download`;
    expect((await call(server, "GET", sideways, { token: eve.token })).status).toBe(404);
    const traversal = `/api/projects/${project.id}/attachments/..%2F..%2Fpackage.json/download`;
    expect((await call(server, "GET", traversal, { token: ada.token })).status).toBe(404);
  });

  it("opens a forwarded attachment through the project it was forwarded into", async () => {
    const server = await start();
    const ada = await register(server, "Ada");
    const bob = await register(server, "Bob");
    const team = await call(server, "POST", "/api/workspaces", {
      token: ada.token,
      body: { name: "Team" },
    });
    await call(server, "POST", `/api/workspaces/${team.body.id}/invite`, {
      token: ada.token,
      body: { email: bob.user.email, role: "member" },
    });
    const origin = await createProject(server, ada, "PRIV");
    const shared = await call(server, "POST", "/api/projects", {
      token: ada.token,
      body: { workspace_id: team.body.id, name: "Shared", key: "SHR" },
    });
    const uploaded = await call(server, "POST", `/api/projects/${origin.project.id}/attachments`, {
      token: ada.token,
      body: form(Buffer.from("plan"), "plan.txt", "text/plain"),
    });
    const message = await call(server, "POST", `/api/conversations/${origin.chatId}/messages`, {
      token: ada.token,
      body: { body: "see file", attachment_ids: [uploaded.body.id] },
    });
    await call(server, "POST", `/api/messages/${message.body.id}/forward`, {
      token: ada.token,
      body: { project_id: shared.body.id },
    });
    const via = (projectId: string) =>
      call(server, "GET", `/api/projects/${projectId}/attachments/${uploaded.body.id}/download`, {
        token: bob.token,
      });
    const opened = await via(shared.body.id);
    expect([opened.status, opened.body]).toEqual([200, "plan"]);
    expect((await via(origin.project.id)).status).toBe(404);
  });

  it("serves an uploaded avatar and workspace icon, and keeps image addresses as given", async () => {
    const server = await start();
    const ada = await register(server);
    const bob = await register(server, "Bob");
    await addMember(server, ada, bob);
    const png = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");
    const avatar = await call(server, "PUT", "/api/me/avatar", {
      token: ada.token,
      body: form(png, "me.png", "image/png"),
    });
    expect(avatar.body.avatar_url).toMatch(/^\/api\/files\/[0-9a-f-]{36}$/);
    const picture = await fetch(`${server.url}${avatar.body.avatar_url}?access_token=${bob.token}`);
    expect(picture.headers.get("content-type")).toBe("image/png");
    expect(picture.headers.get("content-security-policy")).toContain("sandbox");
    expect(Buffer.from(await picture.arrayBuffer()).equals(png)).toBe(true);

    const notImage = await call(server, "PUT", "/api/me/avatar", {
      token: ada.token,
      body: form(Buffer.from("<html>"), "x.html", "text/html"),
    });
    expect(notImage.status).toBe(400);

    const byAddress = await call(server, "PUT", "/api/me/avatar", {
      token: ada.token,
      body: { url: "https://images.example.com/ada.png" },
    });
    expect(byAddress.body.avatar_url).toBe("https://images.example.com/ada.png");
    const script = await call(server, "PUT", "/api/me/avatar", {
      token: ada.token,
      body: { url: "javascript:alert(1)" },
    });
    expect(script.status).toBe(400);

    const workspaceId = ada.workspaces[0]?.id;
    const icon = await call(server, "PUT", `/api/workspaces/${workspaceId}/icon`, {
      token: ada.token,
      body: form(png, "icon.png", "image/png"),
    });
    expect(icon.body).toMatchObject({
      id: workspaceId,
      avatar_url: expect.stringMatching(/^\/api\/files\//),
    });
    const byMember = await call(server, "PUT", `/api/workspaces/${workspaceId}/icon`, {
      token: bob.token,
      body: form(png, "icon.png", "image/png"),
    });
    expect(byMember.status).toBe(403);
  });

  it("refuses uploads that are not a multipart form with a field named file", async () => {
    const server = await start();
    const ada = await register(server);
    const { project } = await createProject(server, ada);
    const wrongField = new FormData();
    wrongField.append("upload", new Blob(["x"]), "x.txt");
    for (const body of [wrongField, "plain text"]) {
      const res = await call(server, "POST", `/api/projects/${project.id}/attachments`, {
        token: ada.token,
        body,
      });
      expect(res.status).toBe(400);
      expect(res.body.error.message).toContain("file");
    }
  });
  it("answers 400 to a malformed escape in a file address", async () => {
    const server = await start();
    const ada = await register(server);
    const res = await call(server, "GET", "/api/files/bad%E0%A4%A", { token: ada.token });
    expect(res.status).toBe(400);
    expect(res.body.error.message).toBe("malformed file address");
  });
});

describe("the multipart reader", () => {
  const crlf = (lines: string[]) => Buffer.from(lines.join("\r\n"));

  it("reads a body built by hand, as the desktop window's page script builds it", () => {
    const body = crlf([
      "--XyZ",
      'Content-Disposition: form-data; name="note"',
      "",
      "hello",
      "--XyZ",
      'Content-Disposition: form-data; name="file"; filename="a \\"b\\".txt"; filename*=UTF-8\'\'na%C3%AFve.txt',
      "Content-Type: text/plain",
      "",
      "line one\r\nline two",
      "--XyZ--",
      "",
    ]);
    const parts = parseMultipart(body, 'multipart/form-data; boundary="XyZ"');
    expect(parts.map((p) => [p.name, p.filename, p.contentType, p.data.toString()])).toEqual([
      ["note", undefined, undefined, "hello"],
      ["file", "naïve.txt", "text/plain", "line one\r\nline two"],
    ]);
  });

  it.each([
    ["no boundary", "multipart/form-data", crlf(["--a", "", "x", "--a--"])],
    ["missing boundary in body", "multipart/form-data; boundary=a", Buffer.from("nothing here")],
    [
      "unterminated part",
      "multipart/form-data; boundary=a",
      crlf(["--a", 'Content-Disposition: form-data; name="f"', "", "data"]),
    ],
    [
      "part without a name",
      "multipart/form-data; boundary=a",
      crlf(["--a", "Content-Disposition: form-data", "", "x", "--a--"]),
    ],
  ])("refuses a malformed body: %s", (_name, type, body) => {
    expect(() => parseMultipart(body, type)).toThrowError(expect.objectContaining({ status: 400 }));
  });
});
