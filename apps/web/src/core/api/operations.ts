// The REST contract between the web client and the server, described once as data.
// The HTTP client is built from this table, the local dispatcher falls back on its local
// rules, and the stand-in server routes with `matchOperation`. Keep it free of DOM use so
// that Node can import it.

export type HttpMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/**
 * Where a value comes from: an argument name, or `arg.member` for a member of an options
 * argument (for example `filters.status`).
 */
export type ArgRef = string;

/**
 * When a query member or body field is sent:
 * - `always`: every time (an absent value is sent as empty text in a query);
 * - `given`: when the value is neither undefined nor null (so 0 and "" are sent);
 * - `set`: when the value is given and not empty text;
 * - `nonEmpty`: a list, sent when it has at least one entry;
 * - `flag`: sent as "1" when the value is true, else left out.
 */
export type SendWhen = "always" | "given" | "set" | "nonEmpty" | "flag";

export interface QueryRule {
  name: string;
  from: ArgRef;
  when: SendWhen;
}

export interface FieldRule {
  key: string;
  from: ArgRef;
  when: SendWhen;
}

export type BodyRule =
  /** No body and no content type, whatever the method. */
  | { kind: "none" }
  /** The argument itself is the JSON body; `orEmpty` sends `{}` when it is absent. */
  | { kind: "input"; from: ArgRef; orEmpty?: boolean; noContentType?: boolean }
  /** A JSON object built from arguments; with no field to send, `{}` or no body at all. */
  | { kind: "fields"; fields: FieldRule[]; whenNone: "empty" | "none" }
  /** Always the empty JSON object. */
  | { kind: "empty" }
  /** A multipart form with the single field `file`. */
  | { kind: "file"; from: ArgRef };

export interface Refusal {
  status: number;
  message: string;
}

/**
 * How local mode answers: `yes` (the local store implements it), `no` (needs a server),
 * a refusal, or a fixed answer made fresh for every call.
 */
export type LocalRule = "yes" | "no" | Refusal | { answer: () => unknown };

export interface OperationSpec {
  method: HttpMethod;
  /** Path template; `:name` is filled from the argument of that name. */
  path: string;
  /** Argument names in call order. */
  args: readonly string[];
  query?: readonly QueryRule[];
  body: BodyRule;
  local: LocalRule;
  /** Argument carrying an optional abort signal. */
  signal?: string;
  /** The method to use instead when this boolean argument is false (pin / unpin). */
  methodIfFalse?: { arg: string; method: HttpMethod };
  /**
   * The whole path is the argument `path`, which must be the path of one of these
   * operations (the image-from-address upload). Not routed by `matchOperation`.
   */
  pathOf?: readonly string[];
  /** No request is made: the operation answers the address built from the path. */
  addressOnly?: boolean;
}

const none: BodyRule = { kind: "none" };
const input = (from: string): BodyRule => ({ kind: "input", from });
const fields = (
  list: [key: string, from: string, when?: SendWhen][],
  whenNone: "empty" | "none" = "empty",
): BodyRule => ({
  kind: "fields",
  fields: list.map(([key, from, when = "always"]) => ({ key, from, when })),
  whenNone,
});
const file: BodyRule = { kind: "file", from: "file" };
const q = (name: string, from: string, when: SendWhen = "always"): QueryRule => ({
  name,
  from,
  when,
});
const fixed = (answer: () => unknown): LocalRule => ({ answer });
const refuse = (status: number, message: string): Refusal => ({ status, message });
const nothing = fixed(() => undefined);
const emptyList = (key: string) => fixed(() => ({ [key]: [] }));
const now = () => new Date().toISOString();

export const operations = {
  // Health and account
  health: {
    method: "GET",
    path: "/api/health",
    args: ["signal"],
    signal: "signal",
    body: none,
    local: fixed(() => ({ status: "ok", version: "local" })),
  },
  register: {
    method: "POST",
    path: "/api/auth/register",
    args: ["input"],
    body: input("input"),
    local: refuse(400, "local mode has no registration"),
  },
  login: {
    method: "POST",
    path: "/api/auth/login",
    args: ["input"],
    body: input("input"),
    local: refuse(400, "local mode has no login"),
  },
  logout: { method: "POST", path: "/api/auth/logout", args: [], body: none, local: nothing },
  session: {
    method: "GET",
    path: "/api/auth/session",
    args: ["signal"],
    signal: "signal",
    body: none,
    local: "yes",
  },
  forgotPassword: {
    method: "POST",
    path: "/api/auth/password/forgot",
    args: ["email"],
    body: fields([["email", "email"]]),
    local: "no",
  },
  resetPassword: {
    method: "POST",
    path: "/api/auth/password/reset",
    args: ["token", "password"],
    body: fields([
      ["token", "token"],
      ["password", "password"],
    ]),
    local: "no",
  },
  changePassword: {
    method: "POST",
    path: "/api/auth/password/change",
    args: ["current", "next"],
    body: fields([
      ["current_password", "current"],
      ["new_password", "next"],
    ]),
    local: refuse(0, "No password in local mode"),
  },
  updateMe: {
    method: "PATCH",
    path: "/api/auth/me",
    args: ["fields"],
    body: input("fields"),
    local: "no",
  },
  browserAuthStart: {
    method: "POST",
    path: "/api/auth/browser/start",
    args: [],
    body: none,
    local: "no",
  },
  browserAuthApprove: {
    method: "POST",
    path: "/api/auth/browser/approve",
    args: ["code"],
    body: fields([["code", "code"]]),
    local: "no",
  },
  browserAuthPoll: {
    method: "GET",
    path: "/api/auth/browser/poll",
    args: ["code"],
    query: [q("code", "code")],
    body: none,
    local: "no",
  },

  // Workspaces
  listWorkspaces: { method: "GET", path: "/api/workspaces", args: [], body: none, local: "yes" },
  createWorkspace: {
    method: "POST",
    path: "/api/workspaces",
    args: ["input"],
    body: input("input"),
    local: refuse(0, "This device holds one local workspace — connect a server for more"),
  },
  getWorkspace: {
    method: "GET",
    path: "/api/workspaces/:id",
    args: ["id"],
    body: none,
    local: "yes",
  },
  listWorkspaceMembers: {
    method: "GET",
    path: "/api/workspaces/:id/members",
    args: ["id"],
    body: none,
    local: "yes",
  },
  inviteToWorkspace: {
    method: "POST",
    path: "/api/workspaces/:id/invite",
    args: ["id", "input"],
    body: input("input"),
    local: refuse(0, "Local mode is single-user — connect a server"),
  },

  // Projects, views and boards
  listProjects: { method: "GET", path: "/api/projects", args: [], body: none, local: "yes" },
  createProject: {
    method: "POST",
    path: "/api/projects",
    args: ["input"],
    body: input("input"),
    local: "yes",
  },
  getProject: { method: "GET", path: "/api/projects/:id", args: ["id"], body: none, local: "yes" },
  updateProject: {
    method: "PATCH",
    path: "/api/projects/:id",
    args: ["id", "fields"],
    body: input("fields"),
    local: "no",
  },
  projectOverview: {
    method: "GET",
    path: "/api/projects/:id/overview",
    args: ["id"],
    body: none,
    local: "yes",
  },
  projectConversation: {
    method: "GET",
    path: "/api/projects/:id/conversation",
    args: ["id"],
    body: none,
    local: "yes",
  },
  mentionables: {
    method: "GET",
    path: "/api/projects/:id/mentionables",
    args: ["id"],
    body: none,
    local: "yes",
  },
  setProjectStatuses: {
    method: "PUT",
    path: "/api/projects/:id/statuses",
    args: ["id", "statuses"],
    body: fields([["statuses", "statuses"]]),
    local: "yes",
  },
  setProjectLocalPath: {
    method: "PUT",
    path: "/api/projects/:id/local_path",
    args: ["id", "path"],
    body: fields([["path", "path"]]),
    local: "yes",
  },
  listSavedFilters: {
    method: "GET",
    path: "/api/projects/:id/filters",
    args: ["id"],
    body: none,
    local: "yes",
  },
  createSavedFilter: {
    method: "POST",
    path: "/api/projects/:id/filters",
    args: ["id", "input"],
    body: input("input"),
    local: "yes",
  },
  deleteSavedFilter: {
    method: "DELETE",
    path: "/api/projects/:id/filters/:filterId",
    args: ["id", "filterId"],
    body: none,
    local: "yes",
  },
  listBoards: {
    method: "GET",
    path: "/api/projects/:id/boards",
    args: ["id"],
    body: none,
    local: "yes",
  },
  createBoard: {
    method: "POST",
    path: "/api/projects/:id/boards",
    args: ["id", "input"],
    body: input("input"),
    local: "yes",
  },
  deleteBoard: {
    method: "DELETE",
    path: "/api/projects/:id/boards/:boardId",
    args: ["id", "boardId"],
    body: none,
    local: "yes",
  },

  // Conversations and messages
  listMessages: {
    method: "GET",
    path: "/api/conversations/:conversationId/messages",
    args: ["conversationId", "options"],
    query: [
      q("limit", "options.limit", "given"),
      q("before", "options.before", "set"),
      q("tag", "options.tag", "set"),
    ],
    body: none,
    local: "yes",
  },
  postMessage: {
    method: "POST",
    path: "/api/conversations/:conversationId/messages",
    args: ["conversationId", "body", "attachmentIds", "parentId", "tags"],
    body: fields([
      ["body", "body"],
      ["attachment_ids", "attachmentIds", "given"],
      ["parent_id", "parentId", "given"],
      ["tags", "tags", "nonEmpty"],
    ]),
    local: "yes",
  },
  editMessage: {
    method: "PATCH",
    path: "/api/messages/:id",
    args: ["id", "body", "attachmentIds"],
    body: fields([
      ["body", "body"],
      ["attachment_ids", "attachmentIds"],
    ]),
    local: "yes",
  },
  deleteMessage: {
    method: "DELETE",
    path: "/api/messages/:id",
    args: ["id"],
    body: none,
    local: "yes",
  },
  toggleReaction: {
    method: "PUT",
    path: "/api/messages/:id/reactions",
    args: ["id", "emoji"],
    body: fields([["emoji", "emoji"]]),
    local: "yes",
  },
  markMessageRead: {
    method: "POST",
    path: "/api/messages/:id/read",
    args: ["id"],
    body: none,
    local: nothing,
  },
  markConversationRead: {
    method: "POST",
    path: "/api/conversations/:id/read",
    args: ["id"],
    body: none,
    local: nothing,
  },
  clearConversation: {
    method: "DELETE",
    path: "/api/conversations/:id/messages",
    args: ["id"],
    body: none,
    local: "yes",
  },
  createThread: {
    method: "POST",
    path: "/api/messages/:messageId/thread",
    args: ["messageId", "title"],
    body: fields([["title", "title", "set"]], "empty"),
    local: "yes",
  },
  listThreads: {
    method: "GET",
    path: "/api/projects/:projectId/threads",
    args: ["projectId"],
    body: none,
    local: "yes",
  },
  pinMessage: {
    method: "PUT",
    methodIfFalse: { arg: "pinned", method: "DELETE" },
    path: "/api/messages/:id/pin",
    args: ["id", "pinned"],
    body: none,
    local: "yes",
  },
  listPins: {
    method: "GET",
    path: "/api/conversations/:conversationId/pins",
    args: ["conversationId"],
    body: none,
    local: "yes",
  },
  forwardMessage: {
    method: "POST",
    path: "/api/messages/:id/forward",
    args: ["id", "projectId"],
    body: fields([["project_id", "projectId"]]),
    local: "yes",
  },

  // Issues and labels
  listIssues: {
    method: "GET",
    path: "/api/projects/:projectId/issues",
    args: ["projectId", "filters"],
    query: [
      q("status", "filters.status", "given"),
      q("assignee", "filters.assignee", "set"),
      q("label", "filters.label", "set"),
      q("q", "filters.q", "set"),
    ],
    body: none,
    local: "yes",
  },
  createIssue: {
    method: "POST",
    path: "/api/projects/:projectId/issues",
    args: ["projectId", "input"],
    body: input("input"),
    local: "yes",
  },
  getIssue: { method: "GET", path: "/api/issues/:id", args: ["id"], body: none, local: "yes" },
  updateIssue: {
    method: "PATCH",
    path: "/api/issues/:id",
    args: ["id", "fields"],
    body: input("fields"),
    local: "yes",
  },
  getIssueConversation: {
    method: "GET",
    path: "/api/issues/:id/conversation",
    args: ["id"],
    body: none,
    local: "yes",
  },
  createIssueFromMessage: {
    method: "POST",
    path: "/api/messages/:messageId/issue",
    args: ["messageId", "title"],
    body: fields([["title", "title", "set"]], "none"),
    local: "yes",
  },
  issueByKey: {
    method: "GET",
    path: "/api/projects/:projectId/issues/key/:key",
    args: ["projectId", "key"],
    body: none,
    local: "yes",
  },
  listLabels: {
    method: "GET",
    path: "/api/projects/:projectId/labels",
    args: ["projectId"],
    body: none,
    local: "yes",
  },
  createLabel: {
    method: "POST",
    path: "/api/projects/:projectId/labels",
    args: ["projectId", "input"],
    body: input("input"),
    local: "yes",
  },

  // Todos
  listTodos: {
    method: "GET",
    path: "/api/projects/:projectId/todos",
    args: ["projectId"],
    body: none,
    local: "yes",
  },
  createTodo: {
    method: "POST",
    path: "/api/projects/:projectId/todos",
    args: ["projectId", "content", "issueId"],
    body: fields([
      ["content", "content"],
      ["issue_id", "issueId", "given"],
    ]),
    local: "yes",
  },
  updateTodo: {
    method: "PATCH",
    path: "/api/todos/:id",
    args: ["id", "fields"],
    body: input("fields"),
    local: "yes",
  },
  deleteTodo: { method: "DELETE", path: "/api/todos/:id", args: ["id"], body: none, local: "yes" },

  // Reviews
  listReviews: {
    method: "GET",
    path: "/api/projects/:projectId/reviews",
    args: ["projectId", "status"],
    query: [q("status", "status", "set")],
    body: none,
    local: fixed(() => ({ reviews: [], pending: 0 })),
  },
  getReview: { method: "GET", path: "/api/reviews/:id", args: ["id"], body: none, local: "no" },
  respondToReview: {
    method: "POST",
    path: "/api/reviews/:id/respond",
    args: ["id", "status", "response"],
    body: fields([
      ["status", "status"],
      ["response", "response", "given"],
    ]),
    local: "no",
  },
  myReviews: {
    method: "GET",
    path: "/api/me/reviews",
    args: [],
    body: none,
    local: emptyList("reviews"),
  },
  issueReviews: {
    method: "GET",
    path: "/api/issues/:issueId/reviews",
    args: ["issueId"],
    body: none,
    local: emptyList("reviews"),
  },

  // Briefs
  listBriefs: {
    method: "GET",
    path: "/api/projects/:projectId/briefs",
    args: ["projectId", "issueId"],
    query: [q("issue_id", "issueId", "set")],
    body: none,
    local: "yes",
  },
  createBrief: {
    method: "POST",
    path: "/api/projects/:projectId/briefs",
    args: ["projectId", "input"],
    body: input("input"),
    local: "yes",
  },
  getBrief: { method: "GET", path: "/api/briefs/:id", args: ["id"], body: none, local: "yes" },
  updateBrief: {
    method: "PATCH",
    path: "/api/briefs/:id",
    args: ["id", "fields"],
    body: input("fields"),
    local: "yes",
  },
  briefConversation: {
    method: "GET",
    path: "/api/briefs/:id/conversation",
    args: ["id"],
    body: none,
    local: "yes",
  },
  setBriefPolicy: {
    method: "POST",
    path: "/api/projects/:projectId/brief-policy",
    args: ["projectId", "policy"],
    body: fields([["policy", "policy"]]),
    local: "yes",
  },

  // Agents
  listAgents: {
    method: "GET",
    path: "/api/workspaces/:workspaceId/agents",
    args: ["workspaceId"],
    body: none,
    local: emptyList("agents"),
  },
  listProjectAgents: {
    method: "GET",
    path: "/api/projects/:projectId/agents",
    args: ["projectId"],
    body: none,
    local: emptyList("agents"),
  },
  createAgent: {
    method: "POST",
    path: "/api/workspaces/:workspaceId/agents",
    args: ["workspaceId", "input"],
    body: input("input"),
    local: "no",
  },
  getAgent: { method: "GET", path: "/api/agents/:id", args: ["id"], body: none, local: "no" },
  updateAgent: {
    method: "PATCH",
    path: "/api/agents/:id",
    args: ["id", "fields"],
    body: input("fields"),
    local: "no",
  },
  deleteAgent: {
    method: "DELETE",
    path: "/api/agents/:id",
    args: ["id"],
    body: none,
    local: "no",
  },
  grantAgentProject: {
    method: "PUT",
    path: "/api/agents/:id/projects/:projectId",
    args: ["id", "projectId", "scopes"],
    body: fields([["scopes", "scopes"]]),
    local: "no",
  },
  revokeAgentProject: {
    method: "DELETE",
    path: "/api/agents/:id/projects/:projectId",
    args: ["id", "projectId"],
    body: none,
    local: "no",
  },
  mintAgentToken: {
    method: "POST",
    path: "/api/agents/:id/tokens",
    args: ["id", "input"],
    body: input("input"),
    local: "no",
  },
  revokeAgentToken: {
    method: "DELETE",
    path: "/api/agents/:id/tokens/:tokenId",
    args: ["id", "tokenId"],
    body: none,
    local: "no",
  },
  createAgentInvite: {
    method: "POST",
    path: "/api/workspaces/:workspaceId/agent-invites",
    args: ["workspaceId", "input"],
    body: { kind: "input", from: "input", orEmpty: true },
    local: "no",
  },
  listAgentInvites: {
    method: "GET",
    path: "/api/workspaces/:workspaceId/agent-invites",
    args: ["workspaceId"],
    body: none,
    local: emptyList("invites"),
  },
  deleteAgentInvite: {
    method: "DELETE",
    path: "/api/workspaces/:workspaceId/agent-invites/:inviteId",
    args: ["workspaceId", "inviteId"],
    body: none,
    local: "no",
  },

  // Source-hosting integration
  getGitHubApp: { method: "GET", path: "/api/github/app", args: [], body: none, local: "no" },
  githubManifest: {
    method: "POST",
    path: "/api/github/app/manifest",
    args: ["workspaceId"],
    query: [q("workspace", "workspaceId")],
    body: none,
    local: "no",
  },
  deleteGitHubApp: {
    method: "DELETE",
    path: "/api/github/app",
    args: [],
    body: none,
    local: "no",
  },
  listGitHubInstallations: {
    method: "GET",
    path: "/api/workspaces/:workspaceId/github/installations",
    args: ["workspaceId"],
    body: none,
    local: emptyList("installations"),
  },
  listAvailableRepos: {
    method: "GET",
    path: "/api/workspaces/:workspaceId/github/repos",
    args: ["workspaceId"],
    body: none,
    local: emptyList("repos"),
  },
  listProjectRepos: {
    method: "GET",
    path: "/api/projects/:projectId/github/repos",
    args: ["projectId"],
    body: none,
    local: emptyList("repos"),
  },
  linkRepo: {
    method: "PUT",
    path: "/api/projects/:projectId/github/repo",
    args: ["projectId", "input"],
    body: input("input"),
    local: "no",
  },
  unlinkRepo: {
    method: "DELETE",
    path: "/api/projects/:projectId/github/repo/:repoId",
    args: ["projectId", "repoId"],
    body: none,
    local: "no",
  },
  projectDevelopment: {
    method: "GET",
    path: "/api/projects/:projectId/development",
    args: ["projectId"],
    body: none,
    local: fixed(() => ({ repos: [], fetched_at: now() })),
  },
  pullDetail: {
    method: "GET",
    path: "/api/projects/:projectId/github/pull",
    args: ["projectId", "repo", "number"],
    query: [q("repo", "repo"), q("number", "number")],
    body: none,
    local: "no",
  },
  repoCommits: {
    method: "GET",
    path: "/api/projects/:projectId/github/commits",
    args: ["projectId", "repo", "branch"],
    query: [q("repo", "repo"), q("branch", "branch", "set")],
    body: none,
    local: "no",
  },
  repoBranches: {
    method: "GET",
    path: "/api/projects/:projectId/github/branches",
    args: ["projectId", "repo"],
    query: [q("repo", "repo")],
    body: none,
    local: "no",
  },
  importGitHub: {
    method: "POST",
    path: "/api/projects/:projectId/github/import",
    args: ["projectId", "repoId"],
    body: fields([["repo_id", "repoId", "given"]], "empty"),
    local: "no",
  },
  pushIssueToGitHub: {
    method: "POST",
    path: "/api/issues/:issueId/github",
    args: ["issueId", "repoId"],
    body: fields([["repo_id", "repoId", "given"]], "empty"),
    local: "no",
  },
  repoFileTree: {
    method: "GET",
    path: "/api/projects/:projectId/github/files",
    args: ["projectId", "repo"],
    query: [q("repo", "repo")],
    body: none,
    local: fixed(() => ({ entries: [], truncated: false, repo: "", branch: "" })),
  },
  repoFileRead: {
    method: "GET",
    path: "/api/projects/:projectId/github/files/read",
    args: ["projectId", "repo", "path"],
    query: [q("repo", "repo"), q("path", "path")],
    body: none,
    local: refuse(404, "no GitHub integration in local mode"),
  },

  // Webhooks
  listWebhooks: {
    method: "GET",
    path: "/api/projects/:projectId/webhooks",
    args: ["projectId"],
    body: none,
    local: fixed(() => ({ webhooks: [], catalog: [] })),
  },
  createWebhook: {
    method: "POST",
    path: "/api/projects/:projectId/webhooks",
    args: ["projectId", "input"],
    body: input("input"),
    local: "no",
  },
  updateWebhook: {
    method: "PATCH",
    path: "/api/webhooks/:id",
    args: ["id", "fields"],
    body: { kind: "input", from: "fields", noContentType: true },
    local: "no",
  },
  deleteWebhook: {
    method: "DELETE",
    path: "/api/webhooks/:id",
    args: ["id"],
    body: none,
    local: "no",
  },
  webhookDeliveries: {
    method: "GET",
    path: "/api/webhooks/:id/deliveries",
    args: ["id"],
    body: none,
    local: "no",
  },
  testWebhook: {
    method: "POST",
    path: "/api/webhooks/:id/test",
    args: ["id"],
    body: { kind: "empty" },
    local: "no",
  },

  // Project files
  listProjectFiles: {
    method: "GET",
    path: "/api/projects/:projectId/files",
    args: ["projectId", "path", "recursive"],
    query: [q("path", "path"), q("recursive", "recursive", "flag")],
    body: none,
    local: fixed(() => ({ entries: [], truncated: false })),
  },
  readProjectFile: {
    method: "GET",
    path: "/api/projects/:projectId/files/read",
    args: ["projectId", "path"],
    query: [q("path", "path")],
    body: none,
    local: refuse(404, "no linked folder in local mode"),
  },

  // Images and attachments
  uploadAvatar: { method: "PUT", path: "/api/me/avatar", args: ["file"], body: file, local: "yes" },
  uploadAgentAvatar: {
    method: "PUT",
    path: "/api/agents/:agentId/avatar",
    args: ["agentId", "file"],
    body: file,
    local: "no",
  },
  uploadProjectIcon: {
    method: "PUT",
    path: "/api/projects/:projectId/icon",
    args: ["projectId", "file"],
    body: file,
    local: "yes",
  },
  uploadWorkspaceIcon: {
    method: "PUT",
    path: "/api/workspaces/:workspaceId/icon",
    args: ["workspaceId", "file"],
    body: file,
    local: "yes",
  },
  adoptGithubIcon: {
    method: "POST",
    path: "/api/projects/:projectId/icon/github",
    args: ["projectId"],
    body: none,
    local: "no",
  },
  uploadImageURL: {
    method: "PUT",
    path: ":path",
    pathOf: ["uploadAvatar", "uploadAgentAvatar", "uploadProjectIcon", "uploadWorkspaceIcon"],
    args: ["path", "url"],
    body: fields([["url", "url"]]),
    local: "no",
  },
  uploadAttachment: {
    method: "POST",
    path: "/api/projects/:projectId/attachments",
    args: ["projectId", "file"],
    body: file,
    local: "yes",
  },
  attachmentURL: {
    method: "GET",
    path: "/api/projects/:projectId/attachments/:attachmentId/download",
    args: ["projectId", "attachmentId"],
    addressOnly: true,
    body: none,
    local: "yes",
  },

  // Personal views and search
  unread: {
    method: "GET",
    path: "/api/me/unread",
    args: [],
    body: none,
    local: fixed(() => ({ unread: {}, reviews: {} })),
  },
  mentions: {
    method: "GET",
    path: "/api/me/mentions",
    args: [],
    body: none,
    local: emptyList("mentions"),
  },
  search: {
    method: "GET",
    path: "/api/search",
    args: ["q"],
    query: [q("q", "q")],
    body: none,
    local: "yes",
  },
  userProfile: {
    method: "GET",
    path: "/api/users/:userId/profile",
    args: ["userId"],
    body: none,
    local: "no",
  },

  // Push notifications
  pushVapid: {
    method: "GET",
    path: "/api/push/vapid",
    args: [],
    body: none,
    local: fixed(() => ({ enabled: false })),
  },
  pushSubscribe: {
    method: "PUT",
    path: "/api/push/subscriptions",
    args: ["endpoint", "keys"],
    body: fields([
      ["endpoint", "endpoint"],
      ["keys", "keys"],
    ]),
    local: fixed(() => ({ subscribed: false })),
  },
  pushUnsubscribe: {
    method: "DELETE",
    path: "/api/push/subscriptions",
    args: ["endpoint"],
    body: fields([["endpoint", "endpoint"]]),
    local: fixed(() => ({ subscribed: false })),
  },
} as const satisfies Record<string, OperationSpec>;

export type OperationName = keyof typeof operations;

export const operationNames = Object.keys(operations) as OperationName[];

/** The table entry of a name, typed as the general shape. */
export function operationSpec(name: OperationName): OperationSpec {
  return operations[name];
}

/** The six operations that may travel through the desktop upload route. */
export const uploadOperations: readonly OperationName[] = [
  "uploadAvatar",
  "uploadAgentAvatar",
  "uploadProjectIcon",
  "uploadWorkspaceIcon",
  "uploadAttachment",
  "uploadImageURL",
];

/** The needs-a-server refusal of local mode. */
export function needsServerMessage(name: string): string {
  return `"${name}" needs a server — not available on this device`;
}

interface CompiledRoute {
  name: OperationName;
  methods: HttpMethod[];
  segments: string[];
  literals: number;
}

let routes: CompiledRoute[] | undefined;

function compiledRoutes(): CompiledRoute[] {
  if (routes) return routes;
  routes = [];
  for (const name of operationNames) {
    const spec = operationSpec(name);
    if (spec.pathOf) continue;
    const segments = spec.path.split("/");
    const methods = [spec.method];
    if (spec.methodIfFalse) methods.push(spec.methodIfFalse.method);
    routes.push({
      name,
      methods,
      segments,
      literals: segments.filter((s) => !s.startsWith(":")).length,
    });
  }
  // The most literal template wins where two could match the same path.
  routes.sort((a, b) => b.literals - a.literals);
  return routes;
}

/**
 * Finds the operation for a request. `pathname` is the path as it arrived, still
 * percent-encoded: parameters are split on "/" first and decoded after, so an encoded
 * "/" inside a parameter (an issue key) stays inside it.
 */
export function matchOperation(
  method: string,
  pathname: string,
): { name: OperationName; params: Record<string, string> } | undefined {
  const parts = pathname.split("/");
  const upper = method.toUpperCase();
  for (const route of compiledRoutes()) {
    if (route.segments.length !== parts.length) continue;
    if (!route.methods.includes(upper as HttpMethod)) continue;
    const params: Record<string, string> = {};
    let ok = true;
    for (let i = 0; i < parts.length && ok; i++) {
      const seg = route.segments[i] as string;
      const part = parts[i] as string;
      if (seg.startsWith(":")) {
        if (part === "") ok = false;
        else {
          try {
            params[seg.slice(1)] = decodeURIComponent(part);
          } catch {
            ok = false;
          }
        }
      } else if (seg !== part) ok = false;
    }
    if (ok) return { name: route.name, params };
  }
  return undefined;
}
