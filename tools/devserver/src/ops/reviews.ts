// Agent reviews: reports an agent submits after finishing work, which people approve or answer
// with "changes requested". Real agents submit them through the server's agent interface, which
// this stand-in does not have; `POST /api/agent/reviews` (and the seed) take their place.
import type {
  Project,
  Review,
  ReviewAction,
  ReviewDecision,
  ReviewFile,
  ReviewLink,
} from "../../../../apps/web/src/core/records";
import { type Ctx, nonEmpty, optObject, optText, param, type Routes, text } from "../context";
import { badRequest, HttpError, notFound } from "../http";
import { newId } from "../state";
import type { Store } from "../store";

/** The path of the agent-side submission, outside the client's operation table. */
export const SUBMIT_REVIEW_PATH = "/api/agent/reviews";

const FILE_STATUSES = ["added", "modified", "deleted", "renamed"];
const ACTION_KINDS = ["env", "secret", "ci", "deploy", "migration", "config", "other"];
const VERDICTS = ["approved", "changes_requested"];

function list(body: Record<string, unknown>, key: string): Record<string, unknown>[] {
  const value = body[key];
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.some((v) => !v || typeof v !== "object" || Array.isArray(v))) {
    throw badRequest(`${key} must be a list of objects`);
  }
  return value as Record<string, unknown>[];
}

function count(body: Record<string, unknown>, key: string, where: string): number | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "number" || !Number.isInteger(value) || value < 0) {
    throw badRequest(`${where}.${key} must be a whole number of at least 0`);
  }
  return value;
}

function oneOf<T extends string>(value: string | undefined, allowed: string[], where: string) {
  if (value !== undefined && !allowed.includes(value)) {
    throw badRequest(`${where} must be one of ${allowed.join(", ")}`);
  }
  return value as T | undefined;
}

/** Drops the members whose value is undefined, so answers carry only what was given. */
function defined<T extends object>(value: T): T {
  return Object.fromEntries(Object.entries(value).filter(([, v]) => v !== undefined)) as T;
}

/**
 * A review from an agent's submission (or a seed entry) for a project. Checks every member's
 * type and throws a 400 naming the first faulty one.
 */
export function reviewFromInput(
  store: Store,
  project: Project,
  body: Record<string, unknown>,
): Review {
  const agent = optObject(body, "agent");
  if (!agent) throw badRequest("agent is required");
  const issueKey = optText(body, "issue");
  let issue: Review["issue"];
  if (issueKey) {
    const found = store.state.issues.find(
      (i) => i.project_id === project.id && (i.key === issueKey || i.id === issueKey),
    );
    if (!found) throw badRequest(`issue ${issueKey} is not an issue of ${project.key}`);
    issue = { id: found.id, key: found.key };
  }
  const files: ReviewFile[] = list(body, "files").map((f, i) =>
    defined({
      path: nonEmpty(f, "path"),
      status: oneOf<NonNullable<ReviewFile["status"]>>(
        optText(f, "status"),
        FILE_STATUSES,
        `files[${i}].status`,
      ),
      additions: count(f, "additions", `files[${i}]`),
      deletions: count(f, "deletions", `files[${i}]`),
      patch: optText(f, "patch"),
      note: optText(f, "note"),
    }),
  );
  const decisions: ReviewDecision[] = list(body, "decisions").map((d) =>
    defined({ decision: nonEmpty(d, "decision"), rationale: optText(d, "rationale") }),
  );
  const actions: ReviewAction[] = list(body, "actions").map((a, i) =>
    defined({
      kind: oneOf<NonNullable<ReviewAction["kind"]>>(
        optText(a, "kind"),
        ACTION_KINDS,
        `actions[${i}].kind`,
      ),
      label: nonEmpty(a, "label"),
      detail: optText(a, "detail"),
    }),
  );
  const links: ReviewLink[] = list(body, "links").map((l, i) => {
    const url = nonEmpty(l, "url");
    if (!/^https?:\/\//i.test(url)) throw badRequest(`links[${i}].url must be an http(s) address`);
    return { label: nonEmpty(l, "label"), url };
  });
  return defined({
    id: newId(),
    project_id: project.id,
    title: nonEmpty(body, "title"),
    status: "pending" as const,
    agent: { name: nonEmpty(agent, "name"), avatar_url: optText(agent, "avatar_url") ?? null },
    issue,
    summary: optText(body, "summary") ?? "",
    files,
    decisions,
    actions,
    verify: optText(body, "verify"),
    links,
    created_at: store.now(),
  });
}

/** The number of pending reviews of each of the reader's projects that has any. */
export function pendingReviewCounts(store: Store, userId: string): Record<string, number> {
  const projects = new Set(store.projectsOf(userId).map((p) => p.id));
  const counts: Record<string, number> = {};
  for (const review of store.state.reviews) {
    if (projects.has(review.project_id) && isPending(review)) {
      counts[review.project_id] = (counts[review.project_id] ?? 0) + 1;
    }
  }
  return counts;
}

const isPending = (review: Review) => (review.status ?? "pending") === "pending";

const newestFirst = (a: Review, b: Review) =>
  a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0;

/** A review the reader may see, with the project it belongs to. */
function visibleReview(ctx: Ctx): { review: Review; project: Project } {
  const review = ctx.store.state.reviews.find((r) => r.id === param(ctx, "id"));
  if (!review) throw notFound();
  return { review, project: ctx.store.project(review.project_id, ctx.user) };
}

function listReviews(ctx: Ctx) {
  const project = ctx.store.project(param(ctx, "projectId"), ctx.user);
  const status = ctx.query.get("status") ?? "";
  const ofProject = ctx.store.state.reviews.filter((r) => r.project_id === project.id);
  return {
    reviews: ofProject
      .filter((r) => status === "" || (r.status ?? "pending") === status)
      .sort(newestFirst),
    pending: ofProject.filter(isPending).length,
  };
}

/** The pending reviews of the reader's projects, with the project's name and key. */
function myReviews(ctx: Ctx) {
  const projects = new Map(ctx.store.projectsOf(ctx.user.id).map((p) => [p.id, p]));
  const reviews = ctx.store.state.reviews
    .filter((r) => projects.has(r.project_id) && isPending(r))
    .sort(newestFirst)
    .map((r) => {
      const project = projects.get(r.project_id) as Project;
      return { ...r, project_name: project.name, project_key: project.key };
    });
  return { reviews };
}

function issueReviews(ctx: Ctx) {
  const issue = ctx.store.state.issues.find((i) => i.id === param(ctx, "issueId"));
  if (!issue) throw notFound();
  ctx.store.project(issue.project_id, ctx.user);
  return {
    reviews: ctx.store.state.reviews.filter((r) => r.issue?.id === issue.id).sort(newestFirst),
  };
}

async function respondToReview(ctx: Ctx) {
  const { review, project } = visibleReview(ctx);
  const body = await ctx.json();
  const status = oneOf<"approved" | "changes_requested">(text(body, "status"), VERDICTS, "status");
  const response = optText(body, "response")?.trim() ?? "";
  if (status === "changes_requested" && response === "") {
    throw badRequest("response is required when requesting changes");
  }
  if (!isPending(review)) throw new HttpError(409, "This review has already been answered");
  review.status = status;
  review.responder = { name: ctx.user.name, avatar_url: ctx.user.avatar_url ?? null };
  review.responded_at = ctx.store.now();
  if (response !== "") review.response = response;
  else delete review.response;
  ctx.store.changed();
  ctx.store.emit(project, "review.responded", { review });
  return review;
}

/** Adds a review and announces it; used by the agent-side submission and the seed. */
export function addReview(store: Store, project: Project, review: Review): Review {
  store.state.reviews.push(review);
  store.changed();
  store.emit(project, "review.created", { review });
  return review;
}

/** The agent-side submission: `{project_id, agent: {name}, title, summary, files, ...}`. */
export async function submitReview(ctx: Ctx): Promise<Review> {
  const body = await ctx.json();
  const project = ctx.store.project(text(body, "project_id"), ctx.user);
  return addReview(ctx.store, project, reviewFromInput(ctx.store, project, body));
}

export function reviewRoutes(): Routes {
  return {
    listReviews: { run: listReviews },
    getReview: { run: (ctx) => visibleReview(ctx).review },
    respondToReview: { run: respondToReview },
    myReviews: { run: myReviews },
    issueReviews: { run: issueReviews },
  };
}
