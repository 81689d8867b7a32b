// The answers a conversation view asks for before it shows anything, for tests that stub the API
// facade with vi.fn()s.
import type { Mock } from "vitest";

export interface ConversationApiStubs {
  session: Mock;
  markConversationRead: Mock;
  listPins: Mock;
  getProject: Mock;
  listWorkspaceMembers: Mock;
  mentionables: Mock;
}

/**
 * Signed in as `user` (null: signed out), nothing pinned, project "p1" in workspace "w1" with no
 * members, and nobody or nothing to mention.
 */
export function answerConversationBasics(api: ConversationApiStubs, user: object | null): void {
  api.session.mockResolvedValue({ user, workspaces: [] });
  api.markConversationRead.mockResolvedValue(undefined);
  api.listPins.mockResolvedValue({ messages: [] });
  api.getProject.mockResolvedValue({ id: "p1", workspace_id: "w1" });
  api.listWorkspaceMembers.mockResolvedValue({ members: [] });
  api.mentionables.mockResolvedValue({ users: [], agents: [], issues: [], repos: [] });
}
