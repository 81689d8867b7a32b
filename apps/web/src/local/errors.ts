// The failures of local mode, as the same error type the HTTP client rejects with.
import { ApiClientError } from "../core/api/error";
import { needsServerMessage } from "../core/api/operations";

/** A record the operation needs does not exist. */
export const notFound = () => new ApiClientError(404, "not found");

/** An operation local mode cannot answer. */
export const needsServer = (name: string) => new ApiClientError(0, needsServerMessage(name));

export const refused = (status: number, message: string) => new ApiClientError(status, message);
