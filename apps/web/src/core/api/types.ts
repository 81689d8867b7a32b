// The typed face of the operation table: every operation with its arguments and the answer
// the screens read. The HTTP client, the facade and the local store all implement `Api`.
import type {
  Agent,
  AgentInvite,
  AgentToken,
  Attachment,
  Board,
  Brief,
  BriefPolicy,
  BriefScene,
  BriefStatus,
  Conversation,
  InboxMention,
  Issue,
  IssueActivity,
  IssueFilters,
  IssueRef,
  Label,
  Mentionables,
  Message,
  Priority,
  Project,
  ProjectOverview,
  Reaction,
  RepoLink,
  Review,
  ReviewStatus,
  SavedFilter,
  SearchResults,
  StatusDefinition,
  ThreadView,
  Todo,
  UnreadSummary,
  User,
  UserProfile,
  Webhook,
  WebhookDelivery,
  Workspace,
  WorkspaceMember,
} from "../records";

/** A file or blob to upload; the multipart field is always `file`. */
export type UploadFile = Blob | File;

/** Answers whose members depend on the server; screens read the named members only. */
export type ServerRecord = Record<string, unknown>;

export interface AuthResult {
  token: string;
  user: User;
  workspaces: Workspace[];
}

export interface SessionInfo {
  user: User;
  workspaces: Workspace[];
}

export interface MessageListOptions {
  limit?: number;
  before?: string;
  tag?: string;
}

export interface CreateProjectInput {
  workspace_id: string;
  name: string;
  key: string;
  description?: string;
  icon?: string | null;
  color?: string | null;
}

export interface ProjectUpdate {
  name?: string;
  description?: string;
  color?: string | null;
}

export interface CreateIssueInput {
  title: string;
  description?: string;
  status: string;
  priority: Priority | string;
  assignee_id?: string | null;
  label_ids?: string[];
}

/** Exactly one member per call. */
export interface IssueUpdate {
  title?: string;
  status?: string;
  priority?: Priority | string;
  assignee_id?: string | null;
  label_ids?: string[];
}

export interface TodoUpdate {
  done?: boolean;
  status?: "todo" | "in_progress" | "done";
  content?: string;
  issue_id?: string | null;
}

export interface CreateBriefInput {
  title: string;
  summary: string;
  issue_id?: string | null;
  scene: BriefScene | Record<string, never>;
}

export interface BriefUpdate {
  status?: BriefStatus;
  scene?: BriefScene | Record<string, never>;
}

export interface FileEntry {
  path: string;
  dir?: boolean;
  [member: string]: unknown;
}

export interface FileListing {
  entries: FileEntry[];
  truncated: boolean;
}

export interface PushKeys {
  p256dh: string;
  auth: string;
}

/** Every operation; those whose answer no screen reads resolve with `unknown`. */
export interface Api {
  // Health and account
  health(signal?: AbortSignal): Promise<{ status: string; version: string }>;
  register(input: { name: string; email: string; password: string }): Promise<AuthResult>;
  login(input: { email: string; password: string }): Promise<AuthResult>;
  logout(): Promise<unknown>;
  session(signal?: AbortSignal): Promise<SessionInfo>;
  forgotPassword(email: string): Promise<unknown>;
  resetPassword(token: string, password: string): Promise<unknown>;
  changePassword(current: string, next: string): Promise<unknown>;
  updateMe(fields: { name_color?: string; name?: string }): Promise<unknown>;
  browserAuthStart(): Promise<{ code: string }>;
  browserAuthApprove(code: string): Promise<unknown>;
  browserAuthPoll(code: string): Promise<{ status: string; token?: string }>;

  // Workspaces
  listWorkspaces(): Promise<{ workspaces: Workspace[] }>;
  createWorkspace(input: { name: string; slug?: string }): Promise<unknown>;
  getWorkspace(id: string): Promise<Workspace>;
  listWorkspaceMembers(id: string): Promise<{ members: WorkspaceMember[] }>;
  inviteToWorkspace(id: string, input: { email: string; role: string }): Promise<unknown>;

  // Projects, views and boards
  listProjects(): Promise<{ projects: Project[] }>;
  createProject(input: CreateProjectInput): Promise<Project>;
  getProject(id: string): Promise<Project>;
  updateProject(id: string, fields: ProjectUpdate): Promise<unknown>;
  projectOverview(id: string): Promise<ProjectOverview>;
  projectConversation(id: string): Promise<Conversation>;
  mentionables(id: string): Promise<Mentionables>;
  setProjectStatuses(
    id: string,
    statuses: StatusDefinition[] | null,
  ): Promise<{ statuses: StatusDefinition[] }>;
  setProjectLocalPath(id: string, path: string | null): Promise<{ local_path: string | null }>;
  listSavedFilters(id: string): Promise<{ filters: SavedFilter[] }>;
  createSavedFilter(
    id: string,
    input: { name: string; filters: SavedFilter["filters"] },
  ): Promise<SavedFilter>;
  deleteSavedFilter(id: string, filterId: string): Promise<{ deleted: boolean }>;
  listBoards(id: string): Promise<{ boards: Board[] }>;
  createBoard(id: string, input: { name: string; filters: IssueFilters }): Promise<Board>;
  deleteBoard(id: string, boardId: string): Promise<{ deleted: boolean }>;

  // Conversations and messages
  listMessages(
    conversationId: string,
    options?: MessageListOptions,
  ): Promise<{ messages: Message[]; has_more: boolean }>;
  postMessage(
    conversationId: string,
    body: string,
    attachmentIds?: string[],
    parentId?: string | null,
    tags?: string[],
  ): Promise<Message>;
  editMessage(id: string, body: string, attachmentIds: string[]): Promise<Message>;
  deleteMessage(id: string): Promise<unknown>;
  toggleReaction(id: string, emoji: string): Promise<{ reactions: Reaction[] }>;
  markMessageRead(id: string): Promise<unknown>;
  markConversationRead(id: string): Promise<unknown>;
  clearConversation(id: string): Promise<{ cleared: number }>;
  createThread(messageId: string, title?: string): Promise<{ thread: ThreadView }>;
  listThreads(projectId: string): Promise<{ threads: ThreadView[] }>;
  pinMessage(id: string, pinned: boolean): Promise<Message>;
  listPins(conversationId: string): Promise<{ messages: Message[] }>;
  forwardMessage(id: string, projectId: string): Promise<{ message: Message }>;

  // Issues and labels
  listIssues(projectId: string, filters?: IssueFilters): Promise<{ issues: Issue[] }>;
  createIssue(projectId: string, input: CreateIssueInput): Promise<Issue>;
  getIssue(id: string): Promise<{ issue: Issue; activity: IssueActivity[] }>;
  updateIssue(id: string, fields: IssueUpdate): Promise<unknown>;
  getIssueConversation(id: string): Promise<Conversation>;
  createIssueFromMessage(messageId: string, title?: string): Promise<Issue>;
  issueByKey(projectId: string, key: string): Promise<IssueRef>;
  listLabels(projectId: string): Promise<{ labels: Label[] }>;
  createLabel(projectId: string, input: { name: string; color: string }): Promise<Label>;

  // Todos
  listTodos(projectId: string): Promise<{ todos: Todo[] }>;
  createTodo(projectId: string, content: string, issueId?: string | null): Promise<Todo>;
  updateTodo(id: string, fields: TodoUpdate): Promise<Todo>;
  deleteTodo(id: string): Promise<unknown>;

  // Reviews
  listReviews(projectId: string, status?: string): Promise<{ reviews: Review[]; pending: number }>;
  getReview(id: string): Promise<Review>;
  respondToReview(id: string, status: ReviewStatus | string, response?: string): Promise<unknown>;
  myReviews(): Promise<{ reviews: Review[] }>;
  issueReviews(issueId: string): Promise<{ reviews: Review[] }>;

  // Briefs
  listBriefs(
    projectId: string,
    issueId?: string,
  ): Promise<{ briefs: Brief[]; policy: BriefPolicy }>;
  createBrief(projectId: string, input: CreateBriefInput): Promise<Brief>;
  getBrief(id: string): Promise<Brief>;
  updateBrief(id: string, fields: BriefUpdate): Promise<Brief>;
  briefConversation(id: string): Promise<Conversation>;
  setBriefPolicy(projectId: string, policy: BriefPolicy): Promise<{ policy: BriefPolicy }>;

  // Agents
  listAgents(workspaceId: string): Promise<{ agents: Agent[] }>;
  listProjectAgents(projectId: string): Promise<{ agents: Agent[] }>;
  createAgent(workspaceId: string, input: ServerRecord): Promise<unknown>;
  getAgent(id: string): Promise<{ agent: Agent; tokens: AgentToken[] }>;
  updateAgent(
    id: string,
    fields: { review_mode?: "notify" | "gate"; grant_all?: boolean },
  ): Promise<unknown>;
  deleteAgent(id: string): Promise<unknown>;
  grantAgentProject(id: string, projectId: string, scopes: string[]): Promise<unknown>;
  revokeAgentProject(id: string, projectId: string): Promise<unknown>;
  mintAgentToken(id: string, input: { name: string }): Promise<AgentToken & { token: string }>;
  revokeAgentToken(id: string, tokenId: string): Promise<unknown>;
  createAgentInvite(
    workspaceId: string,
    input?: { project_ids?: string[]; scopes?: string[] },
  ): Promise<AgentInvite>;
  listAgentInvites(workspaceId: string): Promise<{ invites: AgentInvite[] }>;
  deleteAgentInvite(workspaceId: string, inviteId: string): Promise<unknown>;

  // Source-hosting integration
  getGitHubApp(): Promise<{ registered: boolean } & ServerRecord>;
  githubManifest(
    workspaceId: string,
  ): Promise<{ manifest: unknown; post_url: string; page_url: string }>;
  deleteGitHubApp(): Promise<unknown>;
  listGitHubInstallations(workspaceId: string): Promise<{
    installations: { account_login: string; installation_id: number | string }[];
    install_url?: string;
  }>;
  listAvailableRepos(workspaceId: string): Promise<{ repos: RepoLink[] }>;
  listProjectRepos(projectId: string): Promise<{ repos: RepoLink[] }>;
  linkRepo(
    projectId: string,
    input: {
      installation_id: number | string;
      owner: string;
      name: string;
      default_branch: string;
    },
  ): Promise<unknown>;
  unlinkRepo(projectId: string, repoId: string): Promise<unknown>;
  projectDevelopment(projectId: string): Promise<{ repos: ServerRecord[]; fetched_at: string }>;
  pullDetail(projectId: string, repo: string, number: number): Promise<{ pull: ServerRecord }>;
  repoCommits(
    projectId: string,
    repo: string,
    branch?: string,
  ): Promise<{ commits: ServerRecord[] }>;
  repoBranches(
    projectId: string,
    repo: string,
  ): Promise<{ branches: { name: string }[]; default_branch: string }>;
  importGitHub(projectId: string, repoId?: string): Promise<{ results: ServerRecord[] }>;
  pushIssueToGitHub(issueId: string, repoId?: string): Promise<unknown>;
  repoFileTree(
    projectId: string,
    repo: string,
  ): Promise<FileListing & { repo: string; branch: string }>;
  repoFileRead(projectId: string, repo: string, path: string): Promise<{ content: string }>;

  // Webhooks
  listWebhooks(projectId: string): Promise<{ webhooks: Webhook[]; catalog: string[] }>;
  createWebhook(
    projectId: string,
    input: { url?: string; events: string[]; tovra_managed?: boolean },
  ): Promise<Webhook & { secret: string }>;
  updateWebhook(id: string, fields: { active: boolean }): Promise<unknown>;
  deleteWebhook(id: string): Promise<unknown>;
  webhookDeliveries(id: string): Promise<{ deliveries: WebhookDelivery[] }>;
  testWebhook(id: string): Promise<unknown>;

  // Project files
  listProjectFiles(projectId: string, path?: string, recursive?: boolean): Promise<FileListing>;
  readProjectFile(projectId: string, path: string): Promise<{ content: string }>;

  // Images and attachments
  uploadAvatar(file: UploadFile): Promise<{ avatar_url: string }>;
  uploadAgentAvatar(agentId: string, file: UploadFile): Promise<unknown>;
  uploadProjectIcon(projectId: string, file: UploadFile): Promise<{ id: string; icon_url: string }>;
  uploadWorkspaceIcon(
    workspaceId: string,
    file: UploadFile,
  ): Promise<{ id: string; avatar_url: string }>;
  adoptGithubIcon(projectId: string): Promise<unknown>;
  uploadImageURL(path: string, url: string): Promise<unknown>;
  uploadAttachment(projectId: string, file: UploadFile): Promise<Attachment>;
  /** No request: the download address (server) or the stored object address (local). */
  attachmentURL(projectId: string, attachmentId: string): string;

  // Personal views and search
  unread(): Promise<UnreadSummary>;
  mentions(): Promise<{ mentions: InboxMention[] }>;
  search(q: string): Promise<SearchResults>;
  userProfile(userId: string): Promise<UserProfile>;

  // Push notifications
  pushVapid(): Promise<{ enabled: boolean; public_key?: string; ephemeral?: boolean }>;
  pushSubscribe(endpoint: string, keys: PushKeys): Promise<{ subscribed?: boolean } | undefined>;
  pushUnsubscribe(endpoint: string): Promise<{ subscribed?: boolean } | undefined>;
}
