// The desktop upload route: uploads handed to the window host's `ProxyRequest` binding as a
// Base64 JSON payload, for hosts that cannot pass file bodies from the page themselves.
import { desktopBinding } from "../session";
import { ApiClientError, errorFromBody } from "./error";

const SLICE = 32_768;

/** Standard Base64 of bytes, built in slices so large files do not overflow the call stack. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += SLICE) {
    binary += String.fromCharCode(...bytes.subarray(i, i + SLICE));
  }
  return btoa(binary);
}

function textToBase64(text: string): string {
  return bytesToBase64(new TextEncoder().encode(text));
}

async function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer());
}

/** What travels: a file (name and bytes) or the address of an image to fetch. */
export type UploadSource = Blob | { url: string };

/**
 * Sends an upload through the window host. Fails with "desktop bridge unavailable" when the
 * host binds no `ProxyRequest`; answers outside 2xx become an `ApiClientError`.
 */
export async function desktopUpload(
  method: string,
  path: string,
  token: string,
  source: UploadSource,
): Promise<unknown> {
  const proxy = desktopBinding()?.ProxyRequest;
  if (typeof proxy !== "function") throw new Error("desktop bridge unavailable");
  const payload =
    source instanceof Blob
      ? {
          name: (source as Partial<File>).name ?? "",
          data: bytesToBase64(await blobBytes(source)),
        }
      : { url: source.url };
  const answer = await proxy(
    method,
    path,
    "application/json",
    textToBase64(JSON.stringify(payload)),
    token,
  );
  const status = Number(answer?.status);
  const text = typeof answer?.body === "string" ? answer.body : "";
  let body: unknown = null;
  if (text !== "") {
    try {
      body = JSON.parse(text);
    } catch {
      // A body that is not JSON is an error below when the status says so; a 2xx answer
      // with such a body cannot be read and is an error too.
      if (status >= 200 && status < 300) {
        throw new ApiClientError(status, "invalid answer from the desktop bridge");
      }
      body = null;
    }
  }
  if (!(status >= 200 && status < 300)) throw errorFromBody(status, body);
  return body;
}
