// Operations this server answers with constant data: health, push (switched off) and the lists
// of features it does not have (reviews, source hosting),
// which are empty rather than failing so that the screens showing them stay usable.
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
    pushVapid: { public: true, run: () => ({ enabled: false, public_key: "", ephemeral: false }) },
    listReviews: emptyFor("project", () => ({ reviews: [], pending: 0 })),
    myReviews: { run: () => ({ reviews: [] }) },
    issueReviews: {
      run: (ctx) => {
        const issue = ctx.store.state.issues.find((i) => i.id === param(ctx, "issueId"));
        if (issue) ctx.store.project(issue.project_id, ctx.user);
        return { reviews: [] };
      },
    },
    projectDevelopment: emptyFor("project", () => ({
      repos: [],
      fetched_at: new Date().toISOString(),
    })),
  };
}
