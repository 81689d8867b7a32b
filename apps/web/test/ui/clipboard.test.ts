import { afterEach, describe, expect, it, vi } from "vitest";
import { copyText } from "../../src/ui/clipboard";

describe("copying", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    Reflect.deleteProperty(navigator, "clipboard");
    Reflect.deleteProperty(document, "execCommand");
  });

  function clipboard(writeText: (text: string) => Promise<void>) {
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  }

  function execCommand(result: boolean | "throw") {
    const copied: string[] = [];
    Object.defineProperty(document, "execCommand", {
      configurable: true,
      value: (command: string) => {
        if (result === "throw") throw new Error("not allowed");
        const area = document.activeElement as HTMLTextAreaElement | null;
        copied.push(`${command}:${area?.value ?? document.querySelector("textarea")?.value}`);
        return result;
      },
    });
    return copied;
  }

  it("uses the clipboard interface when it works", async () => {
    const written: string[] = [];
    clipboard(async (text) => {
      written.push(text);
    });
    const copied = execCommand(true);
    expect(await copyText("abc")).toBe(true);
    expect(written).toEqual(["abc"]);
    expect(copied).toEqual([]);
  });

  it("falls back to a selected text area when the clipboard refuses, and cleans it up", async () => {
    clipboard(() => Promise.reject(new Error("denied")));
    const copied = execCommand(true);
    expect(await copyText("the id")).toBe(true);
    expect(copied).toEqual(["copy:the id"]);
    expect(document.querySelector("textarea")).toBeNull();
  });

  it("reports failure when both ways fail", async () => {
    clipboard(() => Promise.reject(new Error("denied")));
    execCommand(false);
    expect(await copyText("x")).toBe(false);
    execCommand("throw");
    expect(await copyText("x")).toBe(false);
    expect(document.querySelector("textarea")).toBeNull();
  });
});
