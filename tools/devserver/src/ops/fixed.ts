// Operations this server answers with constant data: health, and the development view of a
// project, which stays empty rather than failing so that the screen showing it stays usable.
import { type Ctx, param, type Route, type Routes } from "../context";

/** The version health reports: this stand-in server's own. */
export const VERSION = "0.1.0-dev";

/** An empty list, after checking that the reader may see the project or workspace named. */
function emptyFor(scope: "project" | "workspace", answer: () => Record<string, unknown>): Route {
  return {
    run: (ctx: Ctx) => {
      if (scope === "project") ctx.store.project(param(ctx, "projectId"), ctx.user);
      else ctx.store.workspace(param(ctx, "workspaceId"), ctx.user);
      return answer();
    },
  };
}

export function fixedRoutes(): Routes {
  return {
    health: { public: true, run: () => ({ status: "ok", version: VERSION }) },
    projectDevelopment: emptyFor("project", () => ({
      repos: [],
      fetched_at: new Date().toISOString(),
    })),
  };
}
