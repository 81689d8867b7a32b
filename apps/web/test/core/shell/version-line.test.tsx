import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, describe, expect, it, vi } from "vitest";
import { VersionLine } from "../../../src/core/shell/VersionLine";
import { createVersionState, RELEASE_PAGE_URL } from "../../../src/core/version";

afterEach(cleanup);

function memoryStorage(): Storage {
  const data = new Map<string, string>();
  return {
    length: 0,
    clear: () => data.clear(),
    getItem: (k) => data.get(k) ?? null,
    key: () => null,
    removeItem: (k) => void data.delete(k),
    setItem: (k, v) => void data.set(k, v),
  };
}

function mount(appVersion: string, answers: Record<string, () => Response>) {
  const fetch = vi.fn(async (url: string) => {
    const answer = answers[String(url)];
    if (!answer) throw new TypeError("Failed to fetch");
    return answer();
  });
  const state = createVersionState({
    fetch: fetch as unknown as typeof globalThis.fetch,
    storage: memoryStorage,
    feedUrl: "feed",
    appVersion,
  });
  render(() => <VersionLine state={state} />);
  return fetch;
}

describe("version line", () => {
  it("adds the server's version only when it differs", async () => {
    mount("1.4.2", { "/api/health": () => Response.json({ status: "ok", version: "1.5.0" }) });
    expect(await screen.findByText(/Tovra 1\.4\.2 · server 1\.5\.0/)).toBeTruthy();
    cleanup();
    mount("1.4.2", { "/api/health": () => Response.json({ status: "ok", version: "1.4.2" }) });
    await new Promise((r) => setTimeout(r, 0));
    expect(screen.getByText("Tovra 1.4.2").textContent).toBe("Tovra 1.4.2");
  });

  it.each([
    ["1.4.2", () => Response.json({ tag_name: "v1.4.10" }), "v1.4.10 available — download"],
    ["1.4.2", () => Response.json({ tag_name: "1.4.2" }), "Up to date"],
    ["dev", () => Response.json({ tag_name: "v9.0.0" }), "Up to date"],
    ["1.4.2", () => Response.json({ name: "no tag" }), "Update check failed"],
  ])("version %s checked against the feed shows %j", async (version, feed, text) => {
    mount(version, { feed });
    const button = screen.getByRole("button", { name: "Check for updates" });
    fireEvent.click(button);
    const result = await screen.findByText(text);
    expect(screen.queryByRole("button", { name: "Check for updates" })).toBeNull();
    if (text.endsWith("download")) {
      expect(result.getAttribute("href")).toBe(RELEASE_PAGE_URL);
      expect(result.getAttribute("target")).toBe("_blank");
    }
  });

  it("shows Checking… and disables the button while the check runs", async () => {
    let answer!: (r: Response) => void;
    const fetch = vi.fn(
      (url: string) =>
        new Promise<Response>((resolve, reject) => {
          if (url === "feed") answer = resolve;
          else reject(new TypeError());
        }),
    );
    const state = createVersionState({
      fetch: fetch as unknown as typeof globalThis.fetch,
      storage: memoryStorage,
      feedUrl: "feed",
      appVersion: "1.0.0",
    });
    render(() => <VersionLine state={state} />);
    fireEvent.click(screen.getByRole("button", { name: "Check for updates" }));
    const pending = screen.getByRole("button", { name: "Checking…" });
    expect(pending.hasAttribute("disabled")).toBe(true);
    answer(Response.json({ tag_name: "1.0.0" }));
    expect(await screen.findByText("Up to date")).toBeTruthy();
  });
});
