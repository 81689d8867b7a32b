// People and browser contexts of the journeys: a two-person team for the stand-in server's seed,
// and a browser context signed in with a token.
import type { Browser, BrowserContext } from "playwright-core";

export interface TeamTokens {
  ada: string;
  bob: string;
}

/**
 * Seed users and workspace of a team of two: Ada Lovelace owns the workspace "acme" and Bob Stone
 * is a member. Spread it into a seed beside its projects.
 */
export function acmeTeam(tokens: TeamTokens) {
  return {
    users: [
      { name: "Ada Lovelace", email: "ada@example.com", password: "secret-ada", token: tokens.ada },
      { name: "Bob Stone", email: "bob@example.com", password: "secret-bob", token: tokens.bob },
    ],
    workspaces: [
      {
        name: "Acme",
        slug: "acme",
        members: [
          { email: "ada@example.com", role: "owner" },
          { email: "bob@example.com", role: "member" },
        ],
      },
    ],
  };
}

/** A desktop-sized context on UTC and en-US; signed in when `token` is given. */
export async function newContext(browser: Browser, token?: string): Promise<BrowserContext> {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    timezoneId: "UTC",
    locale: "en-US",
  });
  if (token) {
    await context.addInitScript((t) => {
      localStorage.setItem("tovra.token", t);
    }, token);
  }
  return context;
}
