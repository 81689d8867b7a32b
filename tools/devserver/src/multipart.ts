// A small multipart/form-data reader: enough for the upload operations, which send one field
// `file`. It works on the whole body in memory, which the upload size limit keeps small.
import { badRequest } from "./http";

export interface Part {
  name: string;
  filename?: string;
  contentType?: string;
  data: Buffer;
}

/** The boundary parameter of a multipart Content-Type header, or undefined. */
export function boundaryOf(contentType: string | undefined): string | undefined {
  const match = /;\s*boundary=(?:"([^"]+)"|([^;\s]+))/i.exec(contentType ?? "");
  return match ? (match[1] ?? match[2]) : undefined;
}

/** Splits a multipart body into its parts; throws a 400 error when the body is malformed. */
export function parseMultipart(body: Buffer, contentType: string | undefined): Part[] {
  const boundary = boundaryOf(contentType);
  if (!boundary) throw badRequest("multipart body without a boundary");
  const delimiter = Buffer.from(`--${boundary}`);
  const parts: Part[] = [];

  let at = body.indexOf(delimiter);
  if (at < 0) throw badRequest("multipart body without its boundary");
  for (;;) {
    at += delimiter.length;
    // "--" right after a delimiter closes the body.
    if (body[at] === 0x2d && body[at + 1] === 0x2d) return parts;
    at = skipLineEnd(body, at);
    const headEnd = body.indexOf("\r\n\r\n", at);
    if (headEnd < 0) throw badRequest("multipart part without a header end");
    const headers = parseHeaders(body.subarray(at, headEnd).toString("utf8"));
    const dataStart = headEnd + 4;
    const next = body.indexOf(Buffer.concat([Buffer.from("\r\n"), delimiter]), dataStart);
    if (next < 0) throw badRequest("multipart body is not terminated");
    parts.push(toPart(headers, body.subarray(dataStart, next)));
    at = next + 2;
  }
}

function skipLineEnd(body: Buffer, at: number): number {
  // Transport padding (spaces, tabs) may stand before the line end.
  let i = at;
  while (body[i] === 0x20 || body[i] === 0x09) i++;
  if (body[i] === 0x0d && body[i + 1] === 0x0a) return i + 2;
  throw badRequest("malformed multipart delimiter line");
}

function parseHeaders(text: string): Map<string, string> {
  const headers = new Map<string, string>();
  for (const line of text.split("\r\n")) {
    const colon = line.indexOf(":");
    if (colon <= 0) continue;
    headers.set(line.slice(0, colon).trim().toLowerCase(), line.slice(colon + 1).trim());
  }
  return headers;
}

function toPart(headers: Map<string, string>, data: Buffer): Part {
  const disposition = headers.get("content-disposition") ?? "";
  const name = dispositionParam(disposition, "name");
  if (name === undefined) throw badRequest("multipart part without a name");
  const part: Part = { name, data };
  const starred = dispositionParam(disposition, "filename*");
  const filename =
    starred !== undefined ? decodeExtended(starred) : dispositionParam(disposition, "filename");
  if (filename !== undefined) part.filename = filename;
  const type = headers.get("content-type");
  if (type) part.contentType = type;
  return part;
}

// name="value" (with \" and \\ escapes) or name=token; the name is matched case-insensitively.
function dispositionParam(header: string, key: string): string | undefined {
  const escaped = key.replace(/[*]/g, "\\*");
  const re = new RegExp(`(?:^|;)\\s*${escaped}\\s*=\\s*(?:"((?:[^"\\\\]|\\\\.)*)"|([^;]*))`, "i");
  const match = re.exec(header);
  if (!match) return undefined;
  if (match[1] !== undefined) return match[1].replace(/\\(.)/g, "$1");
  return match[2]?.trim();
}

// filename*=UTF-8''na%C3%AFve.txt
function decodeExtended(value: string): string {
  const match = /^[^']*'[^']*'(.*)$/.exec(value);
  const encoded = match?.[1] ?? value;
  try {
    return decodeURIComponent(encoded);
  } catch {
    return encoded;
  }
}
