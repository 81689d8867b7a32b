// A small stand-in for a Tovra server, for the real-window scripts: serves a test page and
// records what the page sends. Prints "listening <port>" once it listens on 127.0.0.1.
//   node upstream.mjs PAGES_DIR OUT_DIR
//
//   GET  /            the test page (PAGES_DIR/server.html), other files of PAGES_DIR by name
//   GET  /events      five server-sent events, 300 ms apart
//   POST /upload      records the body: OUT_DIR/upload-<name>.json holds its Content-Type, size
//                     and SHA-256, and for a multipart body those of each part
//   POST /result      appends the body as one line to OUT_DIR/results.jsonl
import { createHash } from "node:crypto";
import { appendFileSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { basename, join } from "node:path";

const [pages, out] = process.argv.slice(2);
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

const readBody = (req) =>
  new Promise((resolve, reject) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8" };

async function describeUpload(body, type) {
  const record = { type, size: body.length, sha256: sha256(body) };
  if (type.startsWith("multipart/form-data")) {
    const form = await new Response(body, { headers: { "Content-Type": type } }).formData();
    record.parts = [];
    for (const [name, value] of form) {
      if (typeof value === "string") record.parts.push({ name, value });
      else {
        const bytes = Buffer.from(await value.arrayBuffer());
        record.parts.push({
          name,
          filename: value.name,
          type: value.type,
          size: bytes.length,
          sha256: sha256(bytes),
        });
      }
    }
  }
  return record;
}

const server = createServer(async (req, res) => {
  const url = new URL(req.url, "http://upstream");
  try {
    if (url.pathname === "/events") {
      res.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
      for (let i = 1; i <= 5 && !res.destroyed; i++) {
        res.write(`id: ${i}\ndata: event ${i}\n\n`);
        await new Promise((r) => setTimeout(r, 300));
      }
      res.end();
      return;
    }
    if (url.pathname === "/upload" && req.method === "POST") {
      const body = await readBody(req);
      const record = await describeUpload(body, req.headers["content-type"] ?? "");
      const name = basename(url.searchParams.get("name") ?? "unnamed");
      writeFileSync(join(out, `upload-${name}.json`), JSON.stringify(record, null, 2));
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify(record));
      return;
    }
    if (url.pathname === "/result" && req.method === "POST") {
      appendFileSync(join(out, "results.jsonl"), `${(await readBody(req)).toString()}\n`);
      res.writeHead(204).end();
      return;
    }
    const file = url.pathname === "/" ? "server.html" : basename(url.pathname);
    const ext = file.slice(file.lastIndexOf("."));
    const content = readFileSync(join(pages, file));
    res.writeHead(200, { "Content-Type": types[ext] ?? "application/octet-stream" });
    res.end(content);
  } catch (e) {
    res.writeHead(e.code === "ENOENT" ? 404 : 500, { "Content-Type": "text/plain" });
    res.end(String(e.message));
  }
});

server.listen(0, "127.0.0.1", () => {
  console.log(`listening ${server.address().port}`);
});
