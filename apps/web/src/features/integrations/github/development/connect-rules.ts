// What the connect box shows, from the workspace's available repositories and its installations.
import type { RepoLink } from "../../../../core/records";

/** The installations' answer as the box reads it; a failed request counts as none. */
export interface InstallationsSeen {
  count: number;
  installUrl?: string;
}

export type ConnectState =
  | { kind: "loading" }
  /** Repositories to link. */
  | { kind: "available"; repos: readonly RepoLink[] }
  /** None to link, and the app can be installed on more. */
  | { kind: "install"; installUrl: string }
  /** None to link, and no app is registered to install. */
  | { kind: "register" }
  /** The list failed and nothing is registered. */
  | { kind: "not-connected" }
  /** The list failed although the app is installed. */
  | { kind: "retry" };

/**
 * `repos` is undefined while the list loads and "failed" when it could not be read;
 * `installations` is undefined while they load.
 */
export function connectState(
  repos: readonly RepoLink[] | "failed" | undefined,
  installations: InstallationsSeen | undefined,
): ConnectState {
  if (repos === undefined) return { kind: "loading" };
  if (repos !== "failed" && repos.length > 0) return { kind: "available", repos };
  if (installations === undefined) return { kind: "loading" };
  const { installUrl, count } = installations;
  if (repos === "failed") {
    if (!installUrl) return { kind: "not-connected" };
    return count === 0 ? { kind: "install", installUrl } : { kind: "retry" };
  }
  return installUrl ? { kind: "install", installUrl } : { kind: "register" };
}
