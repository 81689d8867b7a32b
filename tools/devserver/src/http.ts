// The HTTP vocabulary of the stand-in server: error values, JSON answers and bounded body reads.
import type { IncomingMessage, ServerResponse } from "node:http";

/** A failure that becomes an answer: the status and the message of the error body. */
export class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

export const notFound = () => new HttpError(404, "not found");
export const badRequest = (message: string) => new HttpError(400, message);
export const forbidden = (message: string) => new HttpError(403, message);

export function sendJson(res: ServerResponse, status: number, body: unknown): void {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": Buffer.byteLength(text),
    "Cache-Control": "no-store",
  });
  res.end(text);
}

/** Every failure leaves as {"error":{"message":…}}. */
export function sendError(res: ServerResponse, status: number, message: string): void {
  sendJson(res, status, { error: { message } });
}

export function sendNoContent(res: ServerResponse): void {
  res.writeHead(204, { "Cache-Control": "no-store" });
  res.end();
}

/**
 * Reads the whole body, refusing with 413 once it grows beyond `limit` bytes. The rest of an
 * oversized body is still read (up to `drainLimit`) and thrown away, so that the client, which
 * is usually still sending, receives the 413 instead of a reset connection.
 */
export async function readBody(
  req: IncomingMessage,
  limit: number,
  tooLarge: string,
  drainLimit = limit * 4,
): Promise<Buffer> {
  const declared = Number(req.headers["content-length"] ?? "NaN");
  const chunks: Buffer[] = [];
  let size = 0;
  let over = Number.isFinite(declared) && declared > limit;
  for await (const chunk of req as AsyncIterable<Buffer>) {
    size += chunk.length;
    if (size > drainLimit) {
      req.destroy();
      break;
    }
    if (size > limit) over = true;
    if (!over) chunks.push(chunk);
  }
  if (over || size > limit) throw new HttpError(413, tooLarge);
  return Buffer.concat(chunks, size);
}

/** The media type of a Content-Type header, lower-cased and without parameters. */
export function mediaType(header: string | undefined): string {
  return (header ?? "").split(";")[0]?.trim().toLowerCase() ?? "";
}

/** Parses a JSON request body; an empty body is an empty object. */
export function parseJsonBody(bytes: Buffer): Record<string, unknown> {
  const text = bytes.toString("utf8").trim();
  if (text === "") return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw badRequest("request body is not valid JSON");
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) {
    throw badRequest("request body must be a JSON object");
  }
  return value as Record<string, unknown>;
}
