// The project key the new-project form proposes for a name: "My cool app" → "MCA", "web" → "WEB".

export const PROJECT_KEY_PATTERN = "[A-Z0-9]{2,6}";
export const PROJECT_KEY_MAX = 6;

export function suggestProjectKey(name: string): string {
  const words = name
    .toUpperCase()
    .replace(/[^A-Z0-9\s]/g, " ")
    .split(/\s+/)
    .filter(Boolean);
  if (words.length === 0) return "";
  const key = words.length > 1 ? words.map((w) => w[0]).join("") : (words[0] as string).slice(0, 3);
  return key.padEnd(2, "X").slice(0, PROJECT_KEY_MAX);
}

/** What the key field keeps of typed text: upper case, at most six characters. */
export function normaliseKeyInput(text: string): string {
  return text.toUpperCase().slice(0, PROJECT_KEY_MAX);
}
