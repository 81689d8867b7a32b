// Server addresses and paths as the client compares and joins them.

/** "https://x.y/" and "https://x.y" are one address; so are "/app/" and "/app". */
export function stripTrailingSlashes(address: string): string {
  return address.replace(/\/+$/, "");
}
