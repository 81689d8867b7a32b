import { createHmac } from "node:crypto";
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, describe, expect, it } from "vitest";
import { call, createProject, type Loose, register, start } from "./support";

interface Received {
  headers: IncomingMessage["headers"];
  body: string;
}

const receivers: Server[] = [];
afterEach(async () => {
  for (const server of receivers.splice(0)) {
    await new Promise<void>((done) => server.close(() => done()));
  }
});

/** A receiver on a loopback port that answers the given statuses in turn, then 200. */
async function receiver(statuses: number[] = []) {
  const received: Received[] = [];
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => {
      body += chunk;
    });
    req.on("end", () => {
      received.push({ headers: req.headers, body });
      res.writeHead(statuses.shift() ?? 200).end();
    });
  });
  receivers.push(server);
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  return { url: `http://127.0.0.1:${port}/hook`, received };
}

async function setup() {
  const server = await start({ webhooks: { retryDelaysMs: [10, 10], timeoutMs: 2000 } });
  const ada = await register(server, "Ada");
  const { project, chatId } = await createProject(server, ada, "HOOK");
  const byAda = (method: string, path: string, body?: unknown) =>
    call(server, method, path, { token: ada.token, body });
  return { server, ada, project, chatId, byAda };
}

const verify = (secret: string, body: string) =>
  `sha256=${createHmac("sha256", secret).update(body).digest("hex")}`;

describe("outbound webhooks", () => {
  it("delivers a matching event signed with the secret shown once, and records it", async () => {
    const { server, project, chatId, byAda } = await setup();
    const hook = await receiver();
    const made = await byAda("POST", `/api/projects/${project.id}/webhooks`, {
      url: hook.url,
      events: ["message.created"],
    });
    expect(made.status).toBe(200);
    const secret: string = made.body.secret;
    expect(secret).toMatch(/^whsec_/);
    expect(made.body.secret_hint.endsWith(secret.slice(-4))).toBe(true);

    await byAda("POST", `/api/conversations/${chatId}/messages`, { body: "Hello hooks" });
    await byAda("POST", `/api/projects/${project.id}/issues`, { title: "Not subscribed" });
    await server.webhooks.idle();

    expect(hook.received).toHaveLength(1);
    const [delivery] = hook.received as [Received];
    expect(delivery.headers["x-tovra-signature-256"]).toBe(verify(secret, delivery.body));
    expect(delivery.headers["x-tovra-signature-256"]).not.toBe(
      verify("whsec_other", delivery.body),
    );
    expect(JSON.parse(delivery.body)).toMatchObject({
      type: "message.created",
      project_id: project.id,
      data: { conversation_id: chatId, message: { body: "Hello hooks" } },
    });

    const { body } = await byAda("GET", `/api/webhooks/${made.body.id}/deliveries`);
    expect(body.deliveries).toEqual([
      expect.objectContaining({
        event_type: "message.created",
        status_code: 200,
        attempts: 1,
        success: true,
      }),
    ]);

    // The list shows the hint only, and the state holds no secret at all.
    const listed = await byAda("GET", `/api/projects/${project.id}/webhooks`);
    expect(listed.body.webhooks[0]).not.toHaveProperty("secret");
    expect(listed.body.catalog).toContain("issue.created");
    expect(JSON.stringify(server.store.state)).not.toContain(secret);
  });

  it.each([
    ["a receiver that fails twice, then succeeds", [500, 503], 3, 200, true],
    ["a receiver that always fails", [500, 500, 500], 3, 500, false],
  ])("retries %s a bounded number of times", async (_, statuses, attempts, status, success) => {
    const { server, project, chatId, byAda } = await setup();
    const hook = await receiver([...statuses]);
    const made = await byAda("POST", `/api/projects/${project.id}/webhooks`, {
      url: hook.url,
      events: ["*"],
    });
    await byAda("POST", `/api/conversations/${chatId}/messages`, { body: "Again" });
    await server.webhooks.idle();
    expect(hook.received).toHaveLength(attempts);
    const { body } = await byAda("GET", `/api/webhooks/${made.body.id}/deliveries`);
    expect(body.deliveries[0]).toMatchObject({ attempts, status_code: status, success });
  });

  it("records no status code for an address nobody answers", async () => {
    const { server, project, byAda } = await setup();
    const gone = await receiver();
    receivers.pop()?.close();
    const made = await byAda("POST", `/api/projects/${project.id}/webhooks`, {
      url: gone.url,
      events: ["issue.created"],
    });
    await byAda("POST", `/api/webhooks/${made.body.id}/test`, {});
    await server.webhooks.idle();
    const { body } = await byAda("GET", `/api/webhooks/${made.body.id}/deliveries`);
    expect(body.deliveries[0]).toMatchObject({
      event_type: "webhook.test",
      status_code: null,
      attempts: 3,
      success: false,
    });
  });

  it("stops delivering when disabled or deleted", async () => {
    const { server, project, chatId, byAda } = await setup();
    const hook = await receiver();
    const made = await byAda("POST", `/api/projects/${project.id}/webhooks`, {
      url: hook.url,
      events: ["message.created"],
    });
    const patched = await byAda("PATCH", `/api/webhooks/${made.body.id}`, { active: false });
    expect(patched.body.active).toBe(false);
    await byAda("POST", `/api/conversations/${chatId}/messages`, { body: "Quiet" });
    await server.webhooks.idle();
    expect(hook.received).toHaveLength(0);

    await byAda("PATCH", `/api/webhooks/${made.body.id}`, { active: true });
    await byAda("DELETE", `/api/webhooks/${made.body.id}`);
    await byAda("POST", `/api/conversations/${chatId}/messages`, { body: "Still quiet" });
    await server.webhooks.idle();
    expect(hook.received).toHaveLength(0);
    const listed = await byAda("GET", `/api/projects/${project.id}/webhooks`);
    expect(listed.body.webhooks).toEqual([]);
  });

  it("hosts a test listener that accepts its own signed deliveries", async () => {
    const { server, project, byAda } = await setup();
    const made = await byAda("POST", `/api/projects/${project.id}/webhooks`, {
      events: ["*"],
      tovra_managed: true,
    });
    expect(made.body.url).toBe(`${server.url}/hooks/${made.body.id}`);
    const tested = await byAda("POST", `/api/webhooks/${made.body.id}/test`, {});
    expect(tested.body.delivery).toMatchObject({ status_code: 204, success: true, attempts: 1 });

    // A delivery with a wrong signature is turned away.
    const forged = await fetch(made.body.url, {
      method: "POST",
      headers: { "X-Tovra-Signature-256": verify("whsec_guess", "{}") },
      body: "{}",
    });
    expect(forged.status).toBe(401);
  });

  it.each([
    ["no events", { url: "http://127.0.0.1:9/x", events: [] }],
    ["a malformed event", { url: "http://127.0.0.1:9/x", events: ["issue"] }],
    ["no address", { events: ["*"] }],
    ["a file address", { url: "file:///etc/passwd", events: ["*"] }],
  ])("refuses a subscription with %s", async (_, body) => {
    const { project, byAda } = await setup();
    const res = await byAda("POST", `/api/projects/${project.id}/webhooks`, body);
    expect(res.status).toBe(400);
  });

  it("keeps subscriptions to members of the project's workspace", async () => {
    const { server, project, byAda } = await setup();
    const made = await byAda("POST", `/api/projects/${project.id}/webhooks`, {
      url: "http://127.0.0.1:9/x",
      events: ["*"],
    });
    const eve = await register(server, "Eve");
    const as = (method: string, path: string) => call(server, method, path, { token: eve.token });
    const answers: Loose[] = await Promise.all([
      as("GET", `/api/projects/${project.id}/webhooks`),
      as("GET", `/api/webhooks/${made.body.id}/deliveries`),
      as("DELETE", `/api/webhooks/${made.body.id}`),
    ]);
    expect(answers.map((a) => a.status)).toEqual([404, 404, 404]);
  });
});
