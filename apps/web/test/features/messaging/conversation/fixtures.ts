// Small message builders for the conversation tests.
import type { AuthorRef, Message } from "../../../../src/core/records";

export const ada: AuthorRef = { kind: "user", id: "u-ada", name: "Ada Lovelace", avatar_url: null };
export const bob: AuthorRef = { kind: "user", id: "u-bob", name: "Bob Stone", avatar_url: null };
/** An agent that shares Ada's name and id: never grouped with her. */
export const adaBot: AuthorRef = { ...ada, kind: "agent" };

let counter = 0;

export function msg(fields: Partial<Message> = {}): Message {
  counter++;
  return {
    id: `m${counter}`,
    conversation_id: "c1",
    author: ada,
    body: `message ${counter}`,
    tags: [],
    parent: null,
    attachments: [],
    reactions: [],
    created_at: new Date(2024, 4, 10, 12, 0).toISOString(),
    edited_at: null,
    pinned_at: null,
    agent_read: false,
    ...fields,
  };
}

/** An ISO time from local calendar parts, so that day boundaries hold in any time zone. */
export function at(day: number, hour: number, minute: number, second = 0): string {
  return new Date(2024, 4, day, hour, minute, second).toISOString();
}
