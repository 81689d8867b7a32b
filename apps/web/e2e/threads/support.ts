// Helpers of the thread journeys: the main chat and the thread panel of a project page, rows in
// either, the message toolbar, and the panel's width.
import type { Locator, Page } from "playwright-core";

/** The project's own conversation view (not the one inside the thread panel). */
export function mainChat(page: Page): Locator {
  return page.locator(".project-chat > .conversation");
}

export function threadPanel(page: Page): Locator {
  return page.getByRole("complementary", { name: "Thread" });
}

/** The row of the message whose body is `body`, within `scope`. */
export function rowIn(scope: Locator, body: string): Locator {
  return scope.locator(".msg-row", {
    has: scope.page().locator(".msg-body").getByText(body, { exact: true }),
  });
}

/** Clicks a toolbar button of a row; `shift` holds Shift for the rarer actions. */
export async function tool(row: Locator, name: string, shift = false): Promise<void> {
  const page = row.page();
  if (shift) await page.keyboard.down("Shift");
  try {
    await row.hover();
    await row.getByRole("button", { name, exact: true }).click();
  } finally {
    if (shift) await page.keyboard.up("Shift");
  }
}

/** Sends a message from the composer inside `scope`. */
export async function send(scope: Locator, text: string): Promise<void> {
  const box = scope.getByLabel("Message", { exact: true });
  await box.fill(text);
  await box.press("Enter");
}

export async function widthOf(locator: Locator): Promise<number> {
  return locator.evaluate((el) => Math.round(el.getBoundingClientRect().width));
}

/** Drags the panel's left edge to the window position `x`. */
export async function dragEdgeTo(page: Page, x: number): Promise<void> {
  const edge = page.getByRole("separator", { name: "Resize thread panel" });
  const box = await edge.boundingBox();
  if (!box) throw new Error("no separator");
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width / 2, y);
  await page.mouse.down();
  await page.mouse.move((box.x + x) / 2, y, { steps: 4 });
  await page.mouse.move(x, y, { steps: 4 });
  await page.mouse.up();
}

/** A reaction chip under a row, by its emoji. */
export function reaction(row: Locator, emoji: string): Locator {
  return row.locator(".msg-reactions .reaction", { hasText: emoji });
}
