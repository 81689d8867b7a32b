// Server addresses and paths as the client compares and joins them.

/** "https://x.y/" and "https://x.y" are one address; so are "/app/" and "/app". */
export function stripTrailingSlashes(address: string): string {
  return address.replace(/\/+$/, "");
}

/**
 * `path` with every percent sign that starts no decodable escape written as "%25", so that
 * decoding it never throws; a well-formed path comes back unchanged. A run of escapes that is
 * no UTF-8 (such as "%FF") is kept as its text the same way.
 */
export function wellFormedPath(path: string): string {
  return path.replace(/(?:%[0-9A-Fa-f]{2})+|%/g, (run) => {
    if (run === "%") return "%25";
    try {
      decodeURIComponent(run);
      return run;
    } catch {
      return run.replaceAll("%", "%25");
    }
  });
}
