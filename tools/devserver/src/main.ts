// Command line: npm run devserver -- --port P [--host H] [--seed FILE] [--data FILE] [--public-url URL]
import { readFile } from "node:fs/promises";
import { parseArgs } from "node:util";
import { createServer } from "./server";

const USAGE =
  "usage: devserver [--port P] [--host H] [--seed FILE] [--data FILE] [--public-url URL]";

async function main(): Promise<void> {
  let values: {
    port?: string;
    host?: string;
    seed?: string;
    data?: string;
    "public-url"?: string;
  };
  try {
    ({ values } = parseArgs({
      options: {
        port: { type: "string" },
        host: { type: "string" },
        seed: { type: "string" },
        data: { type: "string" },
        "public-url": { type: "string" },
      },
      strict: true,
    }));
  } catch (error) {
    console.error(`${(error as Error).message}\n${USAGE}`);
    process.exit(2);
  }
  const port = Number(values.port ?? "8787");
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`--port must be a port number\n${USAGE}`);
    process.exit(2);
  }
  let seed: unknown;
  if (values.seed) {
    try {
      seed = JSON.parse(await readFile(values.seed, "utf8"));
    } catch (error) {
      console.error(`could not read the seed ${values.seed}: ${(error as Error).message}`);
      process.exit(1);
    }
  }
  const server = await createServer({
    port,
    host: values.host,
    seed,
    dataFile: values.data,
    publicUrl: values["public-url"],
  });
  console.log(`listening on ${server.url}`);

  let stopping = false;
  const stop = async () => {
    if (stopping) return;
    stopping = true;
    try {
      await server.close();
      process.exit(0);
    } catch (error) {
      console.error(`could not save the state: ${(error as Error).message}`);
      process.exit(1);
    }
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}

main().catch((error: unknown) => {
  console.error(error instanceof Error ? error.message : String(error));
  process.exit(1);
});
