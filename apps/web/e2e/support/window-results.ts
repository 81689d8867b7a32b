// For pages that run in the real desktop window: each outcome is shown on the page and posted to
// the test upstream's /result, where the window script reads it.

export function log(line: string): void {
  const el = document.getElementById("log");
  if (el) el.textContent += `${line}\n`;
}

export async function report(name: string, ok: boolean, detail = ""): Promise<void> {
  log(`${ok ? "ok  " : "FAIL"} ${name} ${detail}`);
  await fetch("/result", { method: "POST", body: JSON.stringify({ name, ok, detail }) });
}

/** Runs a step and reports it: passed with `describe` of its value, or failed with the error. */
export async function step<T>(
  name: string,
  run: () => Promise<T>,
  describe: (value: T) => string,
): Promise<T> {
  try {
    const value = await run();
    await report(name, true, describe(value));
    return value;
  } catch (error) {
    await report(name, false, error instanceof Error ? error.message : String(error));
    throw error;
  }
}

/** The first truthy value of `probe`, asked every 50 ms; fails after `ms`. */
export async function until<T>(
  what: string,
  probe: () => T | undefined | Promise<T | undefined>,
  ms = 30_000,
): Promise<T> {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
