// The one error type of the API: an HTTP status (0 for most refusals of local mode) and the
// text a screen shows.

export class ApiClientError extends Error {
  override name = "ApiClientError";
  readonly status: number;

  constructor(status: number, message: string) {
    super(message);
    this.status = status;
  }
}

/**
 * The error for a failed answer: the message is the body's `error.message` when it is a
 * non-empty text, else "HTTP <status>". `body` is the parsed JSON, or undefined when the body
 * was empty or not JSON.
 */
export function errorFromBody(status: number, body: unknown): ApiClientError {
  const error = body && typeof body === "object" ? (body as { error?: unknown }).error : undefined;
  const message =
    error && typeof error === "object" ? (error as { message?: unknown }).message : undefined;
  return new ApiClientError(
    status,
    typeof message === "string" && message !== "" ? message : `HTTP ${status}`,
  );
}

/** Whether a value is an `ApiClientError` (also across module copies, by name and status). */
export function isApiClientError(value: unknown): value is ApiClientError {
  return (
    value instanceof ApiClientError ||
    (value instanceof Error &&
      value.name === "ApiClientError" &&
      typeof (value as { status?: unknown }).status === "number")
  );
}
