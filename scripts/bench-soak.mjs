// The soak: mixed traffic through tovra-serve in server mode against the stand-in server for a
// while (SOAK_SECONDS, default 600): page loads, API reads and writes, event streams opened and
// dropped, uploads, requests cancelled mid-way, and a restart of the upstream every minute.
// Reports requests served, errors (those the traffic caused, i.e. 502s while the upstream was
// down, apart from the others), and the shell's open file descriptors and resident memory at the
// start and at the end (after the traffic stopped and settled). The warm-up runs the same clients
// for SOAK_WARMUP_SECONDS (default 20) first, so that the start holds what this traffic keeps by
// design (a malloc arena per thread, the proxy's few warm upstream connections; the surplus of
// its pool closes after 5 s idle, within the pause before each reading) and the growth measured
// after it is what the traffic leaves behind; the middle figures show whether that growth levels
// off.
// Run by scripts/bench soak: node scripts/bench-soak.mjs <tovra-serve> <repo root>.
import { spawn } from "node:child_process";
import { appendFileSync, readdirSync, readFileSync, writeFileSync, mkdtempSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";

const [serveBin, root] = process.argv.slice(2);
const seconds = Number(process.env.SOAK_SECONDS ?? 600);
const restartEvery = Number(process.env.SOAK_RESTART_SECONDS ?? 60) * 1000;
const workers = Number(process.env.SOAK_WORKERS ?? 8);
const warmupSeconds = Number(process.env.SOAK_WARMUP_SECONDS ?? 20);
const TOKEN = "soak-token";
const work = mkdtempSync(join(tmpdir(), "tovra-soak-"));
// Start and end are read after the same pause: idle connections of the clients' pool close after
// their keep-alive time (4 s).
const SETTLE_MS = 8000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const seed = {
  users: [{ name: "Soak Tester", email: "soak@example.com", password: "secret", token: TOKEN }],
  workspaces: [{ name: "Soak", slug: "soak", members: [{ email: "soak@example.com", role: "owner" }] }],
  projects: [{ workspace: "soak", name: "Load", key: "LOAD" }],
};
writeFileSync(join(work, "seed.json"), JSON.stringify(seed));

function startProcess(command, args, env, pattern) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((done, fail) => {
    let seen = "";
    const look = (chunk) => {
      seen += String(chunk);
      const match = pattern.exec(seen);
      if (match) done({ child, match });
    };
    child.stdout.on("data", look);
    child.stderr.on("data", () => {});
    child.once("exit", (code) => fail(new Error(`${command} exited with ${code}: ${seen}`)));
  });
}

let upstreamPort = 0;
async function startUpstream() {
  const args = [join(root, "tools/devserver/src/main.ts"), "--port", String(upstreamPort), "--seed", join(work, "seed.json")];
  const { child, match } = await startProcess(join(root, "node_modules/.bin/tsx"), args, {}, /listening on http:\/\/[^:]+:(\d+)/);
  upstreamPort = Number(match[1]);
  return child;
}

const fds = (pid) => readdirSync(`/proc/${pid}/fd`).length;
const rssKB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);

async function main() {
  let upstream = await startUpstream();
  const configHome = join(work, "config");
  const { child: shell, match } = await startProcess(
    serveBin,
    ["--listen", "127.0.0.1:0"],
    { TOVRA_URL: `http://127.0.0.1:${upstreamPort}`, XDG_CONFIG_HOME: configHome, HOME: work },
    /listening on http:\/\/127\.0\.0\.1:(\d+)/,
  );
  const base = `http://127.0.0.1:${match[1]}`;
  const auth = { Authorization: `Bearer ${TOKEN}` };
  // The stand-in server keeps nothing across a restart: the seed makes new records each time.
  let project = "";
  let conversation = "";
  const learnIds = async () => {
    const { projects } = await (await fetch(`${base}/api/projects`, { headers: auth })).json();
    project = projects[0].id;
    conversation = (await (await fetch(`${base}/api/projects/${project}/conversation`, { headers: auth })).json()).id;
  };
  await learnIds();

  let restarting = false;
  const counts = { served: 0, cancelled: 0, causedErrors: 0, otherErrors: 0, restarts: 0, eventsSeen: 0 };
  const otherErrorSamples = [];
  const note = (what, status) => {
    if (status >= 200 && status < 400) counts.served++;
    else if (restarting) counts.causedErrors++;
    else {
      counts.otherErrors++;
      if (otherErrorSamples.length < 10) otherErrorSamples.push(`${what}: ${status}`);
    }
  };
  const call = async (what, path, init = {}) => {
    try {
      const res = await fetch(base + path, init);
      await res.arrayBuffer();
      note(what, res.status);
    } catch (error) {
      if (error?.name === "AbortError") counts.cancelled++;
      else note(`${what} (${error?.cause?.code ?? error?.message})`, 0);
    }
  };

  const actions = [
    () => call("page", "/"),
    () => call("page", "/app/p/" + project),
    () => call("health", "/api/health"),
    () => call("projects", "/api/projects", { headers: auth }),
    () => call("messages", `/api/conversations/${conversation}/messages`, { headers: auth }),
    () =>
      call("post", `/api/conversations/${conversation}/messages`, {
        method: "POST",
        headers: { ...auth, "Content-Type": "application/json" },
        body: JSON.stringify({ body: `soak ${Date.now()}` }),
      }),
    () => {
      const form = new FormData();
      form.append("file", new Blob([new Uint8Array(64 * 1024 + Math.floor(Math.random() * 65536))]), "soak.bin");
      return call("upload", `/api/projects/${project}/attachments`, { method: "POST", headers: auth, body: form });
    },
    async () => {
      // An event stream held for a while, then dropped by the page.
      const controller = new AbortController();
      try {
        const res = await fetch(`${base}/api/events?access_token=${TOKEN}`, { signal: controller.signal });
        note("events", res.status);
        const reader = res.body.getReader();
        const until = Date.now() + 200 + Math.random() * 2000;
        while (Date.now() < until) {
          const timer = setTimeout(() => controller.abort(), until - Date.now());
          const { done } = await reader.read().catch(() => ({ done: true }));
          clearTimeout(timer);
          if (done) break;
          counts.eventsSeen++;
        }
        controller.abort();
      } catch (error) {
        if (error?.name !== "AbortError") note("events", 0);
      }
    },
    async () => {
      // A request abandoned before its answer.
      const controller = new AbortController();
      setTimeout(() => controller.abort(), Math.random() * 5);
      await call("cancelled", `/api/conversations/${conversation}/messages`, { headers: auth, signal: controller.signal });
    },
  ];

  const clients = (until) =>
    Promise.all(
      Array.from({ length: workers }, async () => {
        while (Date.now() < until) {
          await actions[Math.floor(Math.random() * actions.length)]();
          if (restarting) await sleep(100);
        }
      }),
    );

  // Warm-up, then the starting figures.
  for (let i = 0; i < 50; i++) await actions[i % actions.length]();
  await clients(Date.now() + warmupSeconds * 1000);
  await sleep(SETTLE_MS);
  const start = { fds: fds(shell.pid), rss: rssKB(shell.pid) };

  const end = Date.now() + seconds * 1000;
  let middle = null;
  setTimeout(() => {
    middle = { fds: fds(shell.pid), rss: rssKB(shell.pid) };
  }, (seconds * 1000) / 2);
  const restarts = (async () => {
    while (Date.now() + restartEvery < end) {
      await sleep(restartEvery);
      restarting = true;
      upstream.kill("SIGTERM");
      await new Promise((done) => upstream.once("exit", done));
      await sleep(500);
      upstream = await startUpstream();
      await learnIds();
      counts.restarts++;
      await sleep(500);
      restarting = false;
    }
  })();
  await clients(end);
  await restarts;
  await sleep(SETTLE_MS);
  const finish = { fds: fds(shell.pid), rss: rssKB(shell.pid) };

  const growth = ((finish.rss - start.rss) / start.rss) * 100;
  console.log(`soak: ${seconds} s of mixed traffic, ${workers} clients, ${counts.restarts} upstream restarts`);
  console.log(`  requests served       ${counts.served} (${(counts.served / seconds).toFixed(0)}/s), cancelled on purpose ${counts.cancelled}, event stream reads ${counts.eventsSeen}`);
  console.log(`  errors caused by restarts  ${counts.causedErrors}`);
  console.log(`  other errors               ${counts.otherErrors}${otherErrorSamples.length ? ` (${otherErrorSamples.join("; ")})` : ""} (goal 0)`);
  const mb = (kb) => (kb / 1024).toFixed(1);
  console.log(`  warm-up                    ${warmupSeconds} s of the same clients before the start figures`);
  console.log(`  open file descriptors      start ${start.fds}, middle ${middle?.fds}, end ${finish.fds} (goal: back to the start)`);
  console.log(`  resident memory            start ${mb(start.rss)} MB, middle ${mb(middle?.rss ?? 0)} MB, end ${mb(finish.rss)} MB, growth ${growth.toFixed(1)} % (goal < 10 %)`);
  console.log(`  load average               ${loadavg().map((l) => l.toFixed(2)).join(" ")}`);
  if (process.env.BENCH_ROWS) {
    const row = (figure, value, unit, reference, referenceValue, op, goal) =>
      appendFileSync(process.env.BENCH_ROWS, `${JSON.stringify({ section: "soak", figure, value, unit, reference, referenceValue, op, goal, load: loadavg()[0] })}\n`);
    row("other errors", counts.otherErrors, "", `of ${counts.served} served`, counts.served, "<=", 0);
    row("open file descriptors at the end", finish.fds, "", "at the start", start.fds, "<=", 1);
    row("resident memory at the end", finish.rss / 1024, "MB", "at the start", start.rss / 1024, "<", 1.1);
  }
  shell.kill("SIGTERM");
  upstream.kill("SIGTERM");
}

main().catch((error) => {
  console.error(`soak: ${error.stack ?? error}`);
  process.exit(1);
});
