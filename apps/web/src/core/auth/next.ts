// Where a signed-in visitor of a sign-in page goes: the `next` query parameter when it is a path
// on this site, otherwise the application.

export const DEFAULT_AFTER_SIGN_IN = "/app";

export function safeNext(next: string | null | undefined): string {
  if (!next?.startsWith("/")) return DEFAULT_AFTER_SIGN_IN;
  // "//host" and "/\host" name another site, and browsers drop tabs and line breaks from URLs
  // before parsing, so "/\t/host" would become "//host" as well.
  if (/[\t\n\r]/.test(next) || next.startsWith("//") || next.startsWith("/\\")) {
    return DEFAULT_AFTER_SIGN_IN;
  }
  return next;
}
