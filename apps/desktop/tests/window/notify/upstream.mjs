// The server side of the notification window test: the stand-in server (in process, seeded with
// Ada and Bob) behind a small front that answers the window's very first page with one that
// signs Ada in and switches in-app notifications on, then forwards everything else unchanged.
// Every forwarded request is written to requests.log in the folder given as argument.
// Prints "listening PORT" when ready.
import { appendFileSync } from "node:fs";
import { createServer as createHttpServer, request } from "node:http";
import { join } from "node:path";
import { createServer } from "../../../../../tools/devserver/src/server.ts";

const [outDir] = process.argv.slice(2);
const seed = JSON.parse(process.env.TOVRA_TEST_SEED ?? "{}");
const devserver = await createServer({ seed });
const target = new URL(devserver.url);

const FIRST_PAGE = `<!doctype html><meta charset="utf-8"><title>Tovra</title><script>
localStorage.setItem("tovra.token", ${JSON.stringify(process.env.TOVRA_TEST_TOKEN ?? "")});
localStorage.setItem("tovra.notify", "1");
location.replace("/app/inbox");
</script>`;
let firstPageServed = false;

const front = createHttpServer((req, res) => {
  if (req.url === "/" && !firstPageServed) {
    firstPageServed = true;
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store" });
    return res.end(FIRST_PAGE);
  }
  appendFileSync(join(outDir, "requests.log"), `${req.method} ${req.url}\n`);
  const forward = request(
    { host: target.hostname, port: target.port, method: req.method, path: req.url, headers: req.headers },
    (answer) => {
      res.writeHead(answer.statusCode ?? 502, answer.headers);
      answer.pipe(res);
    },
  );
  forward.on("error", () => res.destroy());
  req.pipe(forward);
});
front.listen(0, "127.0.0.1", () => console.log(`listening ${front.address().port} ${devserver.url}`));
