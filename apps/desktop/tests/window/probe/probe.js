// Checks the window host from inside the page; every check posts its outcome to /result.

const log = (s) => {
  document.getElementById("log").textContent += `${s}\n`;
};
const report = async (name, ok, detail = "") => {
  log(`${ok ? "ok  " : "FAIL"} ${name} ${detail}`);
  await fetch("/result", {
    method: "POST",
    body: JSON.stringify({ name, ok, detail: String(detail) }),
  });
};
const check = async (name, fn) => {
  try {
    const detail = await fn();
    await report(name, true, detail ?? "");
  } catch (e) {
    await report(name, false, e?.stack ? `${e.message} @ ${e.stack.split("\n")[0]}` : e);
  }
};
const expect = (cond, message) => {
  if (!cond) throw new Error(message);
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `probe` (async) every 50 ms until it is true; fails after 20 s.
async function until(what, probe) {
  const deadline = Date.now() + 20_000;
  while (!(await probe())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// Every byte value, in a pattern long enough to span several reads.
const sampleBytes = (n) => {
  const a = new Uint8Array(n);
  for (let i = 0; i < n; i++) a[i] = (i * 7 + (i >> 8)) & 0xff;
  return a;
};
const sameBytes = (a, b) => {
  const x = new Uint8Array(a);
  const y = new Uint8Array(b);
  if (x.length !== y.length) return `length ${x.length} != ${y.length}`;
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return `byte ${i} differs`;
  return "";
};
// The browser's own multipart parser reads back what the host received.
const parseForm = (bytes, type) =>
  new Response(bytes, { headers: { "Content-Type": type } }).formData();

const xhrSend = (url, body, { async = true, type } = {}) =>
  new Promise((resolve, reject) => {
    const x = new XMLHttpRequest();
    x.open("POST", url, async);
    x.responseType = async ? "arraybuffer" : "";
    if (type) x.setRequestHeader("Content-Type", type);
    if (async) {
      x.onload = () => resolve({ bytes: x.response, type: x.getResponseHeader("X-Content-Type") });
      x.onerror = () => reject(new Error("xhr error"));
      x.send(body);
    } else {
      x.overrideMimeType("text/plain; charset=x-user-defined");
      x.send(body);
      const t = x.responseText;
      const bytes = new Uint8Array(t.length);
      for (let i = 0; i < t.length; i++) bytes[i] = t.charCodeAt(i) & 0xff;
      resolve({ bytes: bytes.buffer, type: x.getResponseHeader("X-Content-Type") });
    }
  });

const fetchEcho = async (body, init = {}) => {
  const r = await fetch("/echo", { method: "POST", body, ...init });
  expect(r.ok, `status ${r.status}`);
  return { bytes: await r.arrayBuffer(), type: r.headers.get("X-Content-Type") };
};

const checkForm = async ({ bytes, type }, file) => {
  expect(/^multipart\/form-data; boundary=/.test(type), `content type ${type}`);
  const form = await parseForm(bytes, type);
  expect(
    form.get("text") === "line one\r\nline two ü",
    `text field ${JSON.stringify(form.get("text"))}`,
  );
  const got = form.get("upload");
  expect(got instanceof File, "file part missing");
  // Browsers escape quotes and line breaks in the file name; the parser leaves them escaped.
  const sentName = file.name.replace(/\n/g, "%0A").replace(/\r/g, "%0D").replace(/"/g, "%22");
  expect(got.name === sentName, `file name ${got.name}`);
  expect(got.type === file.type, `file type ${got.type}`);
  const diff = sameBytes(await got.arrayBuffer(), await file.arrayBuffer());
  expect(!diff, diff);
  const blobPart = form.get("blob");
  expect(
    blobPart && blobPart.name === "blob" && blobPart.type === "application/octet-stream",
    "blob part",
  );
  return `${bytes.byteLength} bytes`;
};

const newForm = (file) => {
  const form = new FormData();
  form.append("text", "line one\nline two ü");
  form.append("upload", file);
  form.append("blob", new Blob([new Uint8Array([0, 1, 2])]));
  return form;
};

const eventTimes = (url, count) =>
  new Promise((resolve, reject) => {
    const es = new EventSource(url);
    const times = [];
    const timer = setTimeout(() => {
      es.close();
      reject(new Error(`only ${times.length} events`));
    }, 15000);
    es.onmessage = (e) => {
      times.push([Number(e.data), performance.now()]);
      if (times.length === count) {
        clearTimeout(timer);
        es.close();
        resolve(times);
      }
    };
  });

async function main() {
  await check("binding root object", () => {
    expect(typeof window.tovraDesktop === "object" && window.tovraDesktop !== null, "missing");
    expect(Object.keys(window.tovraDesktop).length === 0, "has members");
  });

  await check("origin", () => {
    expect(location.href === "tovra://app/", location.href);
    expect(
      location.protocol === "tovra:" && location.host === "app",
      `${location.protocol} ${location.host}`,
    );
    return location.origin;
  });

  await check("start-up hook ran before the first request", async () => {
    const r = await fetch("/startup");
    const n = await r.text();
    expect(n === "0", `${n} requests before start-up`);
  });

  await check("request parts", async () => {
    const r = await fetch("/echo/a%20b/c%2Fd?x=1&y=%20z#frag", {
      method: "PUT",
      body: "hello",
      headers: { "Content-Type": "text/x-probe" },
    });
    const got = {
      method: r.headers.get("X-Method"),
      path: r.headers.get("X-Path"),
      rawPath: r.headers.get("X-Raw-Path"),
      rawQuery: r.headers.get("X-Raw-Query"),
      host: r.headers.get("X-Host"),
      type: r.headers.get("X-Content-Type"),
      body: await r.text(),
    };
    const want = {
      method: "PUT",
      path: "/echo/a%20b/c/d",
      rawPath: "/echo/a%20b/c%2Fd",
      rawQuery: "x=1&y=%20z",
      host: "app",
      type: "text/x-probe",
      body: "hello",
    };
    expect(JSON.stringify(got) === JSON.stringify(want), JSON.stringify(got));
  });

  await check("malformed escape answers 400", async () => {
    const r = await fetch("/echo/%zz");
    expect(r.status === 400, `status ${r.status}`);
    expect((await r.text()).includes("invalid URL escape"), "message");
  });

  await check("status, reason and header fields", async () => {
    const r = await fetch("/status?code=404");
    expect(r.status === 404 && r.statusText === "Not Found", `${r.status} ${r.statusText}`);
    expect(r.headers.get("X-Probe") === "yes", "custom field");
    expect(
      r.headers.get("Content-Type") === "text/plain; charset=utf-8",
      r.headers.get("Content-Type"),
    );
    expect((await r.text()) === "status 404\n", "body");
  });

  await check("handler exception answers 500", async () => {
    const r = await fetch("/throw");
    expect(r.status === 500, `status ${r.status}`);
  });

  await check("HEAD has no body", async () => {
    const r = await fetch("/echo", { method: "HEAD" });
    expect(r.status === 200 && r.headers.get("X-Method") === "HEAD", `${r.status}`);
    expect((await r.arrayBuffer()).byteLength === 0, "body");
  });

  // A whole answer ends cleanly; one the handler breaks off, or fails in the middle of, ends
  // with an error after (at most) the part that was sent.
  await check("a broken-off answer fails in the page", async () => {
    for (const url of ["/broken?whole=1", "/broken?whole=1&sized=1"]) {
      const whole = await (await fetch(url)).text();
      expect(whole === "part and the rest", `${url}: whole answer ${JSON.stringify(whole)}`);
    }
    const outcomes = [];
    for (const url of ["/broken", "/broken?sized=1", "/throw?midway=1"]) {
      const r = await fetch(url);
      expect(r.ok, `${url}: status ${r.status}`);
      const reader = r.body.getReader();
      const decoder = new TextDecoder();
      let got = "";
      let failed = null;
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          got += decoder.decode(value, { stream: true });
        }
      } catch (e) {
        failed = e;
      }
      expect(failed, `${url}: ended cleanly after ${JSON.stringify(got)}`);
      expect(got === "" || got === "part", `${url}: before the error ${JSON.stringify(got)}`);
      outcomes.push(`${url}: ${failed.name} after ${JSON.stringify(got)}`);
    }
    return outcomes.join("; ");
  });

  // WebKit does not follow a redirect answered on the app's own scheme: a page load is followed
  // by the host (checked by the script), a fetch gets the answer as sent, Location included.
  await check("redirect", async () => {
    const r = await fetch("/redirect");
    const body = await r.text();
    const location = r.headers.get("Location");
    const seen = `status ${r.status} redirected=${r.redirected} location=${location} body=${JSON.stringify(body.slice(0, 20))}`;
    expect(r.status === 302 && !r.redirected, `not the answer as sent: ${seen}`);
    expect(location === "/landing.txt?from=redirected", `Location lost: ${seen}`);
    expect(new URL(r.url).pathname === "/redirect", `another address: ${r.url}`);
    return seen;
  });

  const file = new File([sampleBytes(300000)], 'na"me\n.bin', { type: "application/x-probe" });
  const blob = new Blob([sampleBytes(70001)], { type: "image/x-probe" });

  await check("fetch: Blob body arrives byte for byte", async () => {
    const got = await fetchEcho(blob);
    expect(got.type === "image/x-probe", `type ${got.type}`);
    const diff = sameBytes(got.bytes, await blob.arrayBuffer());
    expect(!diff, diff);
  });
  await check("fetch: File body with its own Content-Type", async () => {
    const got = await fetchEcho(file, { headers: { "Content-Type": "text/x-mine" } });
    expect(got.type === "text/x-mine", `type ${got.type}`);
    const diff = sameBytes(got.bytes, await file.arrayBuffer());
    expect(!diff, diff);
  });
  await check("fetch: FormData with a file", async () =>
    checkForm(await fetchEcho(newForm(file)), file),
  );
  await check("fetch: Request object with FormData body", async () => {
    const r = await fetch(new Request("/echo", { method: "POST", body: newForm(file) }));
    return checkForm({ bytes: await r.arrayBuffer(), type: r.headers.get("X-Content-Type") }, file);
  });
  await check("fetch: 8 MB file", async () => {
    const big = new File([sampleBytes(8 * 1024 * 1024)], "big.bin");
    const got = await fetchEcho(big);
    const diff = sameBytes(got.bytes, await big.arrayBuffer());
    expect(!diff, diff);
  });
  await check("XMLHttpRequest: Blob body", async () => {
    const got = await xhrSend("/echo", blob);
    expect(got.type === "image/x-probe", `type ${got.type}`);
    const diff = sameBytes(got.bytes, await blob.arrayBuffer());
    expect(!diff, diff);
  });
  await check("XMLHttpRequest: FormData with a file", async () =>
    checkForm(await xhrSend("/echo", newForm(file)), file),
  );
  await check("XMLHttpRequest: synchronous, FormData with a file", async () =>
    checkForm(await xhrSend("/echo", newForm(file), { async: false }), file),
  );
  await check("XMLHttpRequest: abort while the body is read", async () => {
    const x = new XMLHttpRequest();
    x.open("POST", "/echo?aborted=1");
    let loaded = false;
    x.onload = () => {
      loaded = true;
    };
    x.send(new Blob([sampleBytes(1000)]));
    x.abort();
    // A request sent after it has its answer: a load of the aborted one would have come first.
    await xhrSend("/echo?after-abort=1", "later");
    expect(!loaded && x.readyState !== XMLHttpRequest.DONE, `readyState ${x.readyState}`);
  });

  await check("50 requests at once each get their own answer", async () => {
    const answers = await Promise.all(
      Array.from({ length: 50 }, async (_, i) => {
        const r = await fetch(`/echo?i=${i}`, { method: "POST", body: `body ${i}` });
        return `${r.headers.get("X-Raw-Query")} ${await r.text()}`;
      }),
    );
    const wrong = answers.filter((a, i) => a !== `i=${i} body ${i}`);
    expect(wrong.length === 0, wrong.slice(0, 3).join("; "));
  });

  await check("event stream arrives event by event", async () => {
    const times = await eventTimes("/stream?n=5&tag=five", 5);
    const spread = times[4][1] - times[0][1];
    expect(times.map((t) => t[0]).join() === "1,2,3,4,5", "order");
    // The handler waits 300 ms between events; delivered together they would arrive at once.
    expect(spread > 800, `all within ${Math.round(spread)} ms`);
    return `${Math.round(spread)} ms from first to last`;
  });

  await check("closing an idle event stream cancels the request", async () => {
    await eventTimes("/idle?tag=idle", 1);
  });
  await check("aborting a streaming fetch cancels the request", async () => {
    const ctl = new AbortController();
    const r = await fetch("/endless?tag=aborted", { signal: ctl.signal });
    const reader = r.body.getReader();
    await reader.read();
    ctl.abort();
  });

  await check("iframes get the binding root object", async () => {
    const frame = document.getElementById("embed");
    frame.srcdoc = "<p>inner</p>";
    await new Promise((r) => {
      frame.onload = r;
    });
    expect(typeof frame.contentWindow.tovraDesktop === "object", "missing in frame");
  });

  await check("title", async () => {
    await fetch("/title?t=Probe%20title%20changed");
  });

  // Links that leave the app need a real click (a user gesture): the script clicks the places
  // reported here, then checks what reached the default browser.
  let clicks = 0;
  const counted = new Promise((resolve) => {
    for (const id of ["ext-blank", "open-button", "ext-same"]) {
      document.getElementById(id).addEventListener("click", () => {
        if (++clicks === 3) resolve();
      });
    }
  });
  document.getElementById("open-button").onclick = () =>
    window.open("https://example.invalid/from-window-open");
  const centre = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  };
  await report(
    "click",
    true,
    JSON.stringify(["ext-blank", "open-button", "ext-same", "app-blank"].map(centre)),
  );
  await counted;
  await fetch(`/open?u=${encodeURIComponent("https://example.invalid/from-host")}`);

  // Another origin (the test upstream): a top-level navigation by script goes to the browser,
  // whether it is answered or the address cannot be reached.
  // Each waits until the browser has it, so the check after them sees where both left the page.
  const other = await (await fetch("/upstream")).json();
  for (const address of [`${other.live}/from-script`, `${other.dead}/from-script-unreachable`]) {
    location.href = address;
    await until(`${address} in the browser`, async () =>
      (await (await fetch("/opened")).text()).split("\n").includes(address),
    );
  }
  await report("still on the app after the links", location.href === "tovra://app/", location.href);
  await report("done", true);
}

main();
