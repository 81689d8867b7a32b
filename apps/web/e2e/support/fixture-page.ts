// Builds a small fixture page with Vite and serves the build on 127.0.0.1, so that journeys can
// run a piece of the web client in Chromium on its own.
import { mkdtempSync, rmSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import { build, type PluginOption } from "vite";
import type { Running } from "./harness";

const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
};

export interface FixturePageOptions {
  /** The folder holding the page's index.html. */
  root: string;
  /** Prefix of the temporary build folder's name. */
  name: string;
  plugins?: PluginOption[];
}

export async function startFixturePage(options: FixturePageOptions): Promise<Running> {
  const outDir = mkdtempSync(join(tmpdir(), `${options.name}-`));
  await build({
    root: options.root,
    configFile: false,
    logLevel: "warn",
    plugins: options.plugins,
    build: { outDir, emptyOutDir: true, minify: false },
  });
  const server = createServer(async (req, res) => {
    const path = new URL(req.url ?? "/", "http://127.0.0.1").pathname;
    const file = normalize(join(outDir, path === "/" ? "index.html" : path));
    // Only files of the build are served, whatever the request's path says.
    if (!file.startsWith(outDir + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const address = server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  return {
    url: `http://127.0.0.1:${port}/`,
    stop: async () => {
      await new Promise((done) => server.close(done));
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}
