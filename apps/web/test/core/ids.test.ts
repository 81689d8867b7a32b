// @vitest-environment node
import { describe, expect, it } from "vitest";
import { randomId } from "../../src/core/ids";

const V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("new ids", () => {
  it("are version-4 UUIDs, also where randomUUID is missing (pages outside a secure context)", () => {
    expect(randomId()).toMatch(V4);
    // The platform keeps randomUUID on the prototype; an own property hides it for a moment.
    Object.defineProperty(crypto, "randomUUID", { value: undefined, configurable: true });
    try {
      const ids = new Set(Array.from({ length: 200 }, randomId));
      expect(ids.size).toBe(200);
      for (const id of ids) expect(id).toMatch(V4);
    } finally {
      delete (crypto as { randomUUID?: unknown }).randomUUID;
    }
    expect(typeof crypto.randomUUID).toBe("function");
  });
});
