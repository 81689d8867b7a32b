import { describe, expect, it } from "vitest";
import { wellFormedPath } from "../../src/core/address";

describe("wellFormedPath", () => {
  it.each([
    // Well-formed paths stay as they are, escapes included.
    ["/app/p/p-1", "/app/p/p-1"],
    ["/app/p/p-1/k/WEB%201", "/app/p/p-1/k/WEB%201"],
    ["/app/u/%C3%A9", "/app/u/%C3%A9"],
    // A percent sign that starts no escape stands for itself.
    ["/app/p/%zz", "/app/p/%25zz"],
    ["/nothing%", "/nothing%25"],
    ["/app/p/%4", "/app/p/%254"],
    // Escapes that are no UTF-8 are kept as the bytes' text; good neighbours stay.
    ["/app/u/%E0%A4%A", "/app/u/%25E0%25A4%25A"],
    ["/app/u/%FF/%C3%A9", "/app/u/%25FF/%C3%A9"],
    ["/a%20b%zz", "/a%20b%25zz"],
  ])("%s → %s", (path, expected) => {
    expect(wellFormedPath(path)).toBe(expected);
    expect(() => decodeURI(wellFormedPath(path))).not.toThrow();
  });
});
