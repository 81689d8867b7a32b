import { describe, expect, it } from "vitest";
import { normaliseKeyInput, suggestProjectKey } from "../../../src/core/shell/projectKey";

describe("suggestProjectKey", () => {
  it.each([
    ["My cool app", "MCA"],
    ["x", "XX"],
    ["web", "WEB"],
    ["Backend", "BAC"],
    ["a b c d e f g h", "ABCDEF"],
    ["api-gateway v2", "AGV"],
    ["  über  tool ", "BT"],
    ["!!!", ""],
    ["", ""],
    ["9", "9X"],
  ])("%j → %j", (name, key) => {
    expect(suggestProjectKey(name)).toBe(key);
  });

  it("keeps only what the key field accepts", () => {
    for (const name of ["Déjà vu", "one two three four five six seven", "q", "R2 D2"]) {
      expect(suggestProjectKey(name)).toMatch(/^[A-Z0-9]{2,6}$/);
    }
  });
});

describe("normaliseKeyInput", () => {
  it("upper-cases typed text and cuts it to six characters", () => {
    expect(normaliseKeyInput("abc")).toBe("ABC");
    expect(normaliseKeyInput("abcdefgh")).toBe("ABCDEF");
  });
});
