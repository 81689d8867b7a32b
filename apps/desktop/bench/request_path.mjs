// The window's request path: request_path.html loaded by tovra in server mode (every request
// through tovra://app and the shell's proxy) and, in the same run, by the plain WebKitGTK view of
// tovra-floor-window straight from the upstream over HTTP. Rounds alternate which goes first;
// each figure is the median of the rounds. Runs under an X server (scripts/bench-window).
//   node request_path.mjs <tovra> <tovra-floor-window>
//   ROUNDS (default 3), BENCH_ROWS (a file the report's rows are appended to, as JSON lines),
//   OTHER_TOVRA (another tovra build, measured in the same rounds to weigh a change to the shell)
import { spawn } from "node:child_process";
import { appendFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { loadavg, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [tovraBin, floorBin] = process.argv.slice(2);
const rounds = Number(process.env.ROUNDS ?? 3);
const page = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "request_path.html"));
const now = () => performance.timeOrigin + performance.now();
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The upstream: the page, a small JSON answer, an event stream whose events carry the time they
// were written, the page's acknowledgement of each (timed here), and the page's result.
let waiting = null;
let current = null; // the window being measured
let cpuAtMark = 0;
const acks = new Map(); // stream -> milliseconds from writing each event to its acknowledgement
const upstream = createServer((req, res) => {
  const url = new URL(req.url, "http://upstream");
  if (url.pathname === "/") {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store" });
    res.end(page);
  } else if (url.pathname === "/api/small") {
    const body = JSON.stringify({ id: url.searchParams.get("n"), ok: true, name: "small answer" });
    res.writeHead(200, { "Content-Type": "application/json", "Cache-Control": "no-store" });
    res.end(body);
  } else if (url.pathname === "/events") {
    const n = Number(url.searchParams.get("n") ?? 50);
    const gap = Number(url.searchParams.get("gap") ?? 20);
    res.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
    res.flushHeaders();
    let i = 0;
    const tick = () => {
      if (res.destroyed || i++ === n) return res.end();
      res.write(`data: ${now()}\n\n`);
      setTimeout(tick, gap);
    };
    setTimeout(tick, gap);
  } else if (url.pathname === "/mark") {
    cpuAtMark = current ? treeCpuMs(current.pid) : 0;
    res.writeHead(204).end();
  } else if (url.pathname === "/ack") {
    const stream = url.searchParams.get("stream");
    if (!acks.has(stream)) acks.set(stream, []);
    acks.get(stream).push(now() - Number(url.searchParams.get("event")));
    res.writeHead(204).end();
  } else if (url.pathname === "/acks") {
    const delays = (acks.get(url.searchParams.get("stream")) ?? []).sort((a, b) => a - b);
    const at = (q) => delays[Math.min(delays.length - 1, Math.floor(q * delays.length))] ?? 0;
    res.writeHead(200, { "Content-Type": "application/json", "Cache-Control": "no-store" });
    res.end(JSON.stringify({ count: delays.length, medianMs: at(0.5), p95Ms: at(0.95) }));
  } else if (url.pathname === "/result" && req.method === "POST") {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      res.writeHead(204).end();
      waiting?.(JSON.parse(Buffer.concat(chunks).toString()));
    });
  } else {
    res.writeHead(404).end();
  }
});
await new Promise((done) => upstream.listen(0, "127.0.0.1", done));
const base = `http://127.0.0.1:${upstream.address().port}`;

function profile() {
  const work = mkdtempSync(join(tmpdir(), "tovra-bench-path-"));
  const env = { ...process.env, NO_AT_BRIDGE: "1", GDK_BACKEND: "x11" };
  for (const [name, sub] of [
    ["HOME", "home"],
    ["XDG_CONFIG_HOME", "config"],
    ["XDG_DATA_HOME", "data"],
    ["XDG_CACHE_HOME", "cache"],
    ["XDG_RUNTIME_DIR", "runtime"],
  ]) {
    env[name] = join(work, sub);
    mkdirSync(env[name], { mode: 0o700 });
  }
  return { work, env };
}

// CPU milliseconds a process and its descendants (web and network processes) have used so far.
function treeCpuMs(pid) {
  const children = new Map();
  const ticks = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = readFileSync(`/proc/${entry}/stat`, "utf8").split(") ")[1].split(" ");
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {}
  }
  let total = 0;
  for (const todo = [pid]; todo.length; ) {
    const p = todo.pop();
    total += ticks.get(p) ?? 0;
    todo.push(...(children.get(p) ?? []));
  }
  return total * 10; // clock ticks of 10 ms
}

// One window from start until its page posts the result.
async function measure(name, argv, extraEnv) {
  const { work, env } = profile();
  const result = new Promise((done, fail) => {
    waiting = done;
    setTimeout(() => fail(new Error(`${name}: no result within 90 s`)), 90_000).unref();
  });
  const child = spawn(argv[0], argv.slice(1), { env: { ...env, ...extraEnv }, stdio: "ignore" });
  current = child;
  const exited = new Promise((done) => child.once("exit", done));
  try {
    const r = await Promise.race([
      result,
      exited.then((code) => Promise.reject(new Error(`${name} exited with ${code}`))),
    ]);
    if (r.error) throw new Error(`${name}: ${r.error}`);
    r.cpuMsPerRequest = (treeCpuMs(child.pid) - cpuAtMark) / r.requests;
    return r;
  } finally {
    waiting = null;
    current = null;
    child.kill("SIGTERM");
    const killer = setTimeout(() => child.kill("SIGKILL"), 5000);
    await exited;
    clearTimeout(killer);
    // The web processes may still be writing their last files as they go.
    try {
      rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch {}
  }
}

const windows = {
  tovra: () => measure("tovra", [tovraBin], { TOVRA_URL: base }),
  direct: () => measure("direct view", [floorBin, "--title", "Tovra floor", "--url", `${base}/`], {}),
};
const figures = { tovra: [], direct: [] };
if (process.env.OTHER_TOVRA) {
  windows.other = () => measure("other tovra", [process.env.OTHER_TOVRA], { TOVRA_URL: base });
  figures.other = [];
}
const load = loadavg()[0];
console.log(`load average ${loadavg().map((l) => l.toFixed(2)).join(" ")}; ${rounds} rounds`);
for (let round = 0; round < rounds; round++) {
  const order = Object.keys(windows);
  if (round % 2) order.reverse();
  for (const name of order) {
    const r = await windows[name]();
    figures[name].push(r);
    console.log(
      `  round ${round + 1} ${name.padEnd(6)} latency ${r.perRequestMs.toFixed(3)} ms` +
        ` (per block ${r.perBlockMs.toFixed(3)} ms), ${r.requestsPerSecond.toFixed(0)} requests/s,` +
        ` event round trip ${r.events.medianMs.toFixed(2)} ms (p95 ${r.events.p95Ms.toFixed(2)}),` +
        ` CPU ${(r.cpuMsPerRequest * 1000).toFixed(0)} us per request`,
    );
    await sleep(500);
  }
}
upstream.close();

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fig = (name, pick) => median(figures[name].map(pick));
// With a coarse clock (WebKit may round performance.now()), the block figure is the exact one.
const coarse = figures.tovra.some((r) => r.resolutionMs > 0.05);
const latencyOf = coarse ? (r) => r.perBlockMs : (r) => r.perRequestMs;
// Each figure with the median of its per-round ratios (tovra to the plain view of the same round),
// which a passing burst of load sways less than the ratio of the medians.
const figure = (pick) => {
  const ratios = figures.tovra.map((r, i) => pick(r) / pick(figures.direct[i]));
  return [fig("tovra", pick), fig("direct", pick), median(ratios)];
};
const rows = [
  ["median latency", "ms", ...figure(latencyOf), "<=", 1.5],
  ["throughput, 6 loops", "requests/s", ...figure((r) => r.requestsPerSecond), ">=", 0.5],
  ["event round trip", "ms", ...figure((r) => r.events.medianMs), null, null],
  ["CPU per request (all processes)", "us", ...figure((r) => r.cpuMsPerRequest * 1000), null, null],
];
console.log(`\nmedian of ${rounds} rounds${coarse ? " (latency per block of 20: the page's clock is coarse)" : ""}`);
if (figures.other) {
  console.log(
    `  other tovra: latency ${fig("other", latencyOf).toFixed(2)} ms, ${fig("other", (r) => r.requestsPerSecond).toFixed(0)} requests/s,` +
      ` event round trip ${fig("other", (r) => r.events.medianMs).toFixed(2)} ms,` +
      ` CPU ${(fig("other", (r) => r.cpuMsPerRequest) * 1000).toFixed(0)} us per request`,
  );
}
for (const [label, unit, t, d, ratio, op, goal] of rows) {
  const verdict = op ? ` (goal ${op} ${goal} x: ${(op === "<=" ? ratio <= goal : ratio >= goal) ? "met" : "MISSED"})` : "";
  console.log(
    `  ${label.padEnd(22)} tovra ${t.toFixed(2)} ${unit}, direct view ${d.toFixed(2)} ${unit}:` +
      ` ${(t / d).toFixed(2)} x; per round ${ratio.toFixed(2)} x${verdict}`,
  );
  if (process.env.BENCH_ROWS) {
    appendFileSync(
      process.env.BENCH_ROWS,
      `${JSON.stringify({ section: "window request path", figure: label, value: t, unit, reference: "plain WebKitGTK view, direct HTTP", referenceValue: d, ratio, op, goal, load })}\n`,
    );
  }
}
