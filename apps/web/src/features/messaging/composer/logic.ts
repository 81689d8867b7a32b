// The composer's rules as plain functions: what may be sent, which command a text is, tags, the
// reference trigger and its items, and the caret arithmetic of insertions.

import { sizeText } from "../../../core/preview";
import type { Mentionables } from "../../../core/records";
import { errorText } from "../../../ui/errors";

export const MAX_ATTACHMENT_BYTES = 25 * 1024 * 1024;
export const MAX_ATTACHMENTS = 20;
export const MAX_TAGS = 8;
export const MAX_TAG_LENGTH = 24;
export const SUGGESTED_TAGS = ["frontend", "backend", "visual", "mcp", "docs", "review"] as const;
export const MAX_POPOVER_ITEMS = 8;
export const MAX_BOX_HEIGHT = 160;
export const REPLY_PREVIEW_LENGTH = 120;

export const TOO_LARGE_TEXT = "Files can be at most 25 MiB";
export const TOO_MANY_TEXT = `A message can have at most ${MAX_ATTACHMENTS} attachments`;

export type UploadStatus = "uploading" | "ready" | "error";

/** The part of a pending attachment the rules below look at. */
export interface PendingState {
  status: UploadStatus;
  isImage: boolean;
  attachmentId?: string;
}

// ---------------------------------------------------------------------------------------------
// Sending

export function isSendable(text: string, sending: boolean, pending: readonly PendingState[]) {
  if (sending) return false;
  if (pending.some((p) => p.status === "uploading")) return false;
  return text.trim() !== "" || pending.some((p) => p.status === "ready");
}

export type Command =
  | { kind: "clear"; fresh: boolean }
  | { kind: "todo"; task: string }
  | { kind: "message"; body: string };

/** What sending a text does: the clear commands, a todo, or an ordinary message. */
export function parseCommand(text: string): Command {
  const t = text.trim();
  const c = t.toLowerCase();
  if (c === "/clear" || c === "/new") return { kind: "clear", fresh: c === "/new" };
  if (c === "/todo" || c.startsWith("/todo ")) return { kind: "todo", task: t.slice(5).trim() };
  return { kind: "message", body: t };
}

// ---------------------------------------------------------------------------------------------
// Attachments

/** The error a newly added file gets at once, or undefined when it may upload. */
export function refusalFor(size: number, pending: readonly PendingState[]): string | undefined {
  if (size > MAX_ATTACHMENT_BYTES) return TOO_LARGE_TEXT;
  if (pending.filter((p) => p.status !== "error").length >= MAX_ATTACHMENTS) return TOO_MANY_TEXT;
  return undefined;
}

/** The text of a failed upload. */
export function uploadErrorText(error: unknown): string {
  if (error && typeof error === "object" && (error as { status?: unknown }).status === 413) {
    return TOO_LARGE_TEXT;
  }
  return errorText(error, "Upload failed");
}

/** The part of a file name after its last ".", upper-cased; the whole name when there is none. */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot < 0 ? name : name.slice(dot + 1)).toUpperCase();
}

export function readyLine(name: string, size: number): string {
  return `pasted from clipboard · ${sizeText(size)} · ${fileExtension(name)} · will upload on send`;
}

// ---------------------------------------------------------------------------------------------
// Tags

export function normalizeTag(raw: string): string {
  return raw
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9-]/g, "")
    .slice(0, MAX_TAG_LENGTH);
}

/** Removes a selected tag, or adds it at the end while fewer than 8 are selected. */
export function toggleTag(tags: readonly string[], tag: string): string[] {
  if (tags.includes(tag)) return tags.filter((t) => t !== tag);
  if (tags.length >= MAX_TAGS) return [...tags];
  return [...tags, tag];
}

// ---------------------------------------------------------------------------------------------
// Text insertions

export interface Edit {
  text: string;
  caret: number;
}

/**
 * Inserts a paste placeholder at the caret, replacing the selection: a space before it unless
 * the character before is whitespace (or there is none), always one space after it.
 */
export function insertPlaceholder(
  text: string,
  selectionStart: number,
  selectionEnd: number,
  placeholder: string,
): Edit {
  const before = text.slice(0, selectionStart);
  const lead = before !== "" && !/\s$/.test(before) ? " " : "";
  const inserted = `${lead}${placeholder} `;
  return {
    text: before + inserted + text.slice(Math.max(selectionStart, selectionEnd)),
    caret: before.length + inserted.length,
  };
}

/**
 * Replaces the trigger (from its "@" or "#" up to the caret) by an item's text and a space; no
 * space after a text ending in "#", so that a number can follow.
 */
export function insertReference(
  text: string,
  start: number,
  caret: number,
  inserted: string,
): Edit & { spaced: boolean } {
  const spaced = !inserted.endsWith("#");
  const replacement = spaced ? `${inserted} ` : inserted;
  return {
    text: text.slice(0, start) + replacement + text.slice(caret),
    caret: start + replacement.length,
    spaced,
  };
}

// ---------------------------------------------------------------------------------------------
// The reference popover

export type TriggerKind = "all" | "issue" | "file" | "gh";

export interface Trigger {
  kind: TriggerKind;
  /** What the items are filtered by. */
  search: string;
  /** Index of the "@" or "#" in the text. */
  start: number;
}

// "@" or "#" at the start or after whitespace, then the characters a reference may hold.
const TRIGGER = /(^|\s)([@#])([\p{L}\p{N}_:./-]*)$/u;

/** The trigger at the caret, or undefined when the popover should be closed. */
export function evaluateTrigger(text: string, caret: number): Trigger | undefined {
  const match = TRIGGER.exec(text.slice(0, caret));
  if (!match) return undefined;
  const [, lead = "", sign, query = ""] = match;
  const start = match.index + lead.length;
  if (sign === "#") return { kind: "issue", search: query, start };
  if (query.startsWith("file:")) return { kind: "file", search: query.slice(5), start };
  if (query.startsWith("gh:")) return { kind: "gh", search: query.slice(3), start };
  return { kind: "all", search: query, start };
}

export interface PopoverItem {
  icon: string;
  label: string;
  detail: string;
  insert: string;
}

export interface PopoverSources {
  mentionables?: Mentionables;
  files: readonly string[];
  repoFiles: readonly string[];
}

function lastSegment(path: string): string {
  return path.split("/").pop() || path;
}

function repoName(repo: unknown): string {
  if (typeof repo === "string") return repo;
  if (repo && typeof repo === "object") {
    const name = (repo as { full_name?: unknown }).full_name;
    if (typeof name === "string") return name;
  }
  return "";
}

function isPullRequest(kind: string): boolean {
  return kind === "pull_request" || kind === "pr";
}

/** The popover's items for a trigger, in their fixed order, at most 8. */
export function popoverItems(trigger: Trigger, sources: PopoverSources): PopoverItem[] {
  const needle = trigger.search.toLowerCase();
  const matches = (...fields: (string | undefined)[]) =>
    needle === "" || fields.some((f) => (f ?? "").toLowerCase().includes(needle));
  const items: PopoverItem[] = [];
  const full = () => items.length >= MAX_POPOVER_ITEMS;
  const m = sources.mentionables;

  if (trigger.kind === "all" && m) {
    for (const user of m.users ?? []) {
      if (full()) break;
      if (!matches(user.name)) continue;
      const insert = `@user:${user.name.toLowerCase().replace(/\s+/g, "-")}`;
      items.push({ icon: "@", label: user.name, detail: "member", insert });
    }
    for (const agent of m.agents ?? []) {
      if (full()) break;
      if (!matches(agent.name, agent.slug)) continue;
      const detail = `agent · ${agent.slug}`;
      items.push({ icon: "◆", label: agent.name, detail, insert: `@agent:${agent.slug}` });
    }
  }
  if ((trigger.kind === "all" || trigger.kind === "issue") && m) {
    for (const issue of m.issues ?? []) {
      if (full()) break;
      if (!matches(issue.key, issue.title)) continue;
      if (isPullRequest(issue.kind)) {
        const ref = `${issue.repo}#${issue.github_number}`;
        items.push({ icon: "⑃", label: ref, detail: issue.title, insert: ref });
      } else {
        items.push({ icon: "#", label: issue.key, detail: issue.title, insert: issue.key });
      }
    }
  }
  if (trigger.kind === "all" && m) {
    for (const repo of m.repos ?? []) {
      if (full()) break;
      const name = repoName(repo);
      if (!name || !matches(name)) continue;
      const detail = "GitHub issue or PR number";
      items.push({ icon: "⑃", label: `${name}#…`, detail, insert: `${name}#` });
    }
  }
  if (trigger.kind === "file") {
    for (const path of sources.files) {
      if (full()) break;
      if (!matches(path)) continue;
      items.push({ icon: "◻", label: lastSegment(path), detail: path, insert: `@file:${path}` });
    }
  }
  if (trigger.kind === "gh") {
    for (const entry of sources.repoFiles) {
      if (full()) break;
      if (!matches(entry)) continue;
      items.push({ icon: "◻", label: lastSegment(entry), detail: entry, insert: `@gh:${entry}` });
    }
  }
  return items;
}
