// The client's own reference syntax inside formatted text: file references, people, issues of a
// repository on the source-hosting service, and issue keys.
import type { Mention } from "../../../core/records";

/** Web address of the source-hosting service, used for repository issue links. */
export const SOURCE_HOST_URL = "https://github.com";

export type ReferenceToken =
  | {
      kind: "file";
      raw: string;
      text: string;
      fileSrc: "github" | "local";
      fileRepo?: string;
      filePath: string;
    }
  | {
      kind: "person";
      raw: string;
      text: string;
      personKind: "agent" | "user" | "bare";
      personName: string;
    }
  | { kind: "repoIssue"; raw: string; text: string; href: string }
  | { kind: "issueKey"; raw: string; text: string; key: string };

const repo = String.raw`[\w.-]+/[\w.-]+`;
const name = String.raw`[A-Za-z0-9][\w.-]{0,59}`;

const githubFile = new RegExp(String.raw`^@gh:(${repo}):(\S+)`);
const localFile = /^@file:(\S+)/;
const typedPerson = new RegExp(`^@(agent|user):(${name})`);
const barePerson = new RegExp(String.raw`^@(${name})(?![\w@.:-])`);
const repoIssue = new RegExp(String.raw`^(${repo})#(\d+)(?![A-Za-z0-9_])`);
const issueKey = /^[A-Z][A-Z0-9]{1,9}-\d+(?![A-Za-z0-9_-])/;

/**
 * The person of a mention list that a written name stands for: the first user or agent entry of
 * the wanted kind ("bare" accepts both) whose ref, label, or label with blanks as dashes equals the
 * name without regard to case.
 */
export function lookupPerson(
  mentions: readonly Mention[] | undefined,
  personName: string,
  kind: "agent" | "user" | "bare",
): Mention | undefined {
  if (!mentions) return undefined;
  const n = personName.toLowerCase();
  return mentions.find((m) => {
    if (m.kind !== "user" && m.kind !== "agent") return false;
    if (kind !== "bare" && m.kind !== kind) return false;
    const label = m.label.toLowerCase();
    return n === m.ref.toLowerCase() || n === label || n === label.replace(/\s+/g, "-");
  });
}

// The leftmost place where one of the patterns above can match: "@" opens every file and person
// reference (a bare name is checked against the mentions by the tokenizer), the others as written.
// The beginnings of web and mail addresses count too: the parser tries its address links only
// where plain text stops, and addresses written straight after a word have always been links.
const anyReference = new RegExp(
  [
    "@",
    String.raw`(?:[hH][tT][tT][pP][sS]?|[fF][tT][pP]):\/\/|www\.[a-zA-Z0-9-]|(?:mailto|xmpp):`,
    String.raw`[A-Za-z0-9][\w.+-]*@`,
    String.raw`${repo}#\d+(?![A-Za-z0-9_])`,
    String.raw`[A-Z][A-Z0-9]{1,9}-\d+(?![A-Za-z0-9_-])`,
  ].join("|"),
);

/**
 * Where the next reference may start. Only the places where one can match: were every letter a
 * candidate, the parser would take plain text one character at a time, with a token, a copy of
 * the rest and every rule tried for each, which made rendering a chat's texts churn memory.
 */
export function referenceStart(src: string): number | undefined {
  const i = src.search(anyReference);
  return i < 0 ? undefined : i;
}

/** The reference at the very start of src, trying the patterns in their fixed order. */
export function matchReference(
  src: string,
  mentions: readonly Mention[] | undefined,
): ReferenceToken | undefined {
  let m = githubFile.exec(src);
  if (m) {
    const [raw, fileRepo = "", filePath = ""] = m;
    return { kind: "file", raw, text: filePath, fileSrc: "github", fileRepo, filePath };
  }
  m = localFile.exec(src);
  if (m) {
    const [raw, filePath = ""] = m;
    return { kind: "file", raw, text: filePath, fileSrc: "local", filePath };
  }
  m = typedPerson.exec(src);
  if (m) {
    const [raw, kind, personName = ""] = m;
    return { kind: "person", raw, text: raw, personKind: kind as "agent" | "user", personName };
  }
  m = barePerson.exec(src);
  if (m) {
    const [raw, personName = ""] = m;
    if (lookupPerson(mentions, personName, "bare")) {
      return { kind: "person", raw, text: raw, personKind: "bare", personName };
    }
  }
  m = repoIssue.exec(src);
  if (m) {
    const [raw, fullName = "", number = ""] = m;
    const href = `${SOURCE_HOST_URL}/${fullName}/issues/${number}`;
    return { kind: "repoIssue", raw, text: `${fullName}#${number}`, href };
  }
  m = issueKey.exec(src);
  if (m) return { kind: "issueKey", raw: m[0], text: m[0], key: m[0] };
  return undefined;
}
