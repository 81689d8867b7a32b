import { describe, expect, it } from "vitest";
import { safeNext } from "../../../src/core/auth/next";

describe("safeNext", () => {
  it.each([
    ["/app/settings", "/app/settings"],
    ["/connect?code=ab12cd34", "/connect?code=ab12cd34"],
    ["/", "/"],
    [null, "/app"],
    ["", "/app"],
    ["//evil.example/x", "/app"],
    ["/\\evil.example", "/app"],
    ["/\t/evil.example", "/app"],
    ["https://evil.example", "/app"],
    ["javascript:alert(1)", "/app"],
    ["app/settings", "/app"],
  ])("%j → %s", (next, target) => {
    expect(safeNext(next)).toBe(target);
  });
});
