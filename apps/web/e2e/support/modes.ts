// One journey over both modes: offline, tovra-serve's embedded client keeping every record in the
// browser; server, tovra-serve in front of the stand-in server. A test file runs its steps once
// per mode with `describe.each(MODES)` and asks the fixture for what differs between them.
import type { Page } from "playwright-core";
import { acmeTeam } from "./accounts";
import type { Shell } from "./harness";
import { storedDocument } from "./local-document";
import { newProject, startOfflineJourney } from "./offline-journey";
import { type ServerJourney, startServerJourney } from "./server-journey";

export type Mode = "offline" | "server";
export const MODES: Mode[] = ["offline", "server"];

/** Tokens of the seeded team in server mode: Ada owns the workspace "acme", Bob is a member. */
export const TEAM_TOKENS = { ada: "ada-modes-token", bob: "bob-modes-token" };

export interface ModeJourney {
  mode: Mode;
  shell: Shell;
  /** The first person's page: offline the device's own, server Ada's. */
  page: Page;
  /** Uncaught errors of the journey's pages. */
  errors: string[];
  /** The stand-in server side of the journey; undefined offline. */
  server?: ServerJourney;
  /** Opens the application on `page`: offline through the setup page's choice, server signed in. */
  enter(): Promise<void>;
  /** Makes a project through the new-project form and returns its id, its page open. */
  newProject(name: string, description?: string): Promise<string>;
  /** A project as the mode keeps it: in the browser's database, or from the server's REST interface. */
  // biome-ignore lint/suspicious/noExplicitAny: the record as it is stored
  storedProject(id: string): Promise<any>;
  stop(): Promise<void>;
}

/**
 * Starts the programs of `mode`. Server mode seeds the stand-in server with the acme team and
 * `projects` (in its seed format); offline mode starts with an empty device and ignores them.
 */
export async function startModeJourney(mode: Mode, projects: unknown[] = []): Promise<ModeJourney> {
  if (mode === "offline") {
    const offline = await startOfflineJourney();
    const { page, shell } = offline;
    return {
      mode,
      shell,
      page,
      errors: offline.errors,
      enter: () => offline.enter(),
      newProject: (name, description) => offline.newProject(name, description),
      async storedProject(id) {
        // biome-ignore lint/suspicious/noExplicitAny: the stored projects, as the store keeps them
        const stored = await storedDocument<any[]>(page, "projects");
        return stored?.find((p) => p.id === id);
      },
      stop: () => offline.stop(),
    };
  }
  const server = await startServerJourney({ ...acmeTeam(TEAM_TOKENS), projects });
  let page: Page;
  try {
    page = await server.newPage(TEAM_TOKENS.ada);
  } catch (error) {
    await server.stop();
    throw error;
  }
  const { shell } = server;
  return {
    mode,
    shell,
    page,
    errors: server.errors,
    server,
    async enter() {
      await page.goto(`${shell.url}/app`);
    },
    newProject: (name, description) => newProject(page, shell, name, description),
    storedProject: (id) => server.call(TEAM_TOKENS.ada, "GET", `/api/projects/${id}`),
    stop: () => server.stop(),
  };
}
