// The in-app notification preferences in browser storage: the switch and the categories.
// Both are read afresh at every use, so a change applies at once and in every page.
import { readStored, writeStored } from "../../core/storage";

const ENABLED_KEY = "tovra.notify";
const CATEGORIES_KEY = "tovra.notify.categories";

export type CategoryKey = "mentions" | "replies" | "agents" | "todos" | "reviews";

/** The categories in display order, with their defaults and labels. */
export const CATEGORIES: readonly { key: CategoryKey; on: boolean; label: string }[] = [
  { key: "mentions", on: true, label: "@mentions — someone needs you specifically" },
  { key: "replies", on: true, label: "Replies to your messages" },
  {
    key: "agents",
    on: false,
    label: "Agent status updates (progress goes to threads silently)",
  },
  { key: "todos", on: false, label: "Todo list changes" },
  { key: "reviews", on: true, label: "Review requests from agents" },
];

export function notificationsEnabled(): boolean {
  return readStored(ENABLED_KEY) === "1";
}

export function setNotificationsEnabled(on: boolean): void {
  writeStored(ENABLED_KEY, on ? "1" : "0");
}

/** The stored choices as an object; anything unreadable reads as none. */
function storedCategories(): Record<string, unknown> | undefined {
  const text = readStored(CATEGORIES_KEY);
  if (text === null) return undefined;
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === "object" && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : undefined;
  } catch {
    return undefined;
  }
}

/** The stored choice for a category, or its default when there is none. */
export function categoryOn(key: CategoryKey): boolean {
  const stored = storedCategories()?.[key];
  if (typeof stored === "boolean") return stored;
  return CATEGORIES.find((c) => c.key === key)?.on ?? false;
}

/** Stores one category's choice, keeping the others as they were. */
export function setCategory(key: CategoryKey, on: boolean): void {
  const stored = storedCategories() ?? {};
  stored[key] = on;
  writeStored(CATEGORIES_KEY, JSON.stringify(stored));
}
