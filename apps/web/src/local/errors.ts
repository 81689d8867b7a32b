// The failures of local mode, as the same error type the HTTP client rejects with.
import { ApiClientError } from "../core/api/error";

/** A record the operation needs does not exist. */
export const notFound = () => new ApiClientError(404, "not found");

export const refused = (status: number, message: string) => new ApiClientError(status, message);
