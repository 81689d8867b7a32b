// Runs in the real window in server mode, loaded through the shell's proxy from the test
// upstream. Every outcome is posted to /result, which the upstream writes down.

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
    await report(name, true, (await fn()) ?? "");
  } catch (e) {
    await report(name, false, e?.message ? e.message : e);
  }
};

// The same bytes the script computes: every byte value, in a pattern.
const sampleBytes = (n) => {
  const a = new Uint8Array(n);
  for (let i = 0; i < n; i++) a[i] = (i * 7 + (i >> 8)) & 0xff;
  return a;
};

const openDB = () =>
  new Promise((resolve, reject) => {
    const open = indexedDB.open("window-test", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("kv");
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
const idb = async (mode, fn) => {
  const db = await openDB();
  return new Promise((resolve, reject) => {
    const tx = db.transaction("kv", mode);
    const req = fn(tx.objectStore("kv"));
    tx.oncomplete = () => resolve(req.result);
    tx.onerror = () => reject(tx.error);
  });
};

async function main() {
  await check("page", () => `${location.href} desktop=${typeof window.tovraDesktop}`);

  await check("event stream", () => {
    return new Promise((resolve, reject) => {
      const es = new EventSource("/events");
      const got = [];
      let first = 0;
      const timer = setTimeout(() => {
        es.close();
        reject(new Error(`got ${got.length} events`));
      }, 15000);
      es.onmessage = (e) => {
        got.push(e.data);
        if (got.length === 1) first = performance.now();
        if (got.length === 5) {
          clearTimeout(timer);
          es.close();
          // The upstream writes them 300 ms apart; held back and sent together they arrive at once.
          const spread = Math.round(performance.now() - first);
          if (spread < 800) reject(new Error(`all five within ${spread} ms`));
          else resolve(`${got.join(",")} over ${spread} ms`);
        }
      };
    });
  });

  await check("upload: fetch with FormData and a file", async () => {
    const form = new FormData();
    form.append("title", "report\nfinal");
    form.append(
      "file",
      new File([sampleBytes(300000)], "report.bin", { type: "application/x-report" }),
    );
    const r = await fetch("/upload?name=form", { method: "POST", body: form });
    return `status ${r.status}`;
  });

  await check("upload: fetch with a Blob body", async () => {
    const r = await fetch("/upload?name=blob", {
      method: "POST",
      body: new Blob([sampleBytes(70001)], { type: "image/x-sample" }),
    });
    return `status ${r.status}`;
  });

  // Storage: what an earlier run left, then this run's own values.
  await check("storage read", async () => {
    const value = await idb("readonly", (s) => s.get("written"));
    return JSON.stringify({
      local: localStorage.getItem("tovra.windowTest"),
      indexed: value ?? null,
    });
  });
  await check("storage written", async () => {
    const stamp = String(Date.now());
    localStorage.setItem("tovra.windowTest", stamp);
    await idb("readwrite", (s) => s.put(stamp, "written"));
    return stamp;
  });
  await report("done", true);
}

main();
