// Small reactive helpers of the project page: background loads that keep what they had on a
// failure, and a media query as a signal.
import { type Accessor, createSignal, onCleanup } from "solid-js";

export interface QuietLoad<T> {
  value: Accessor<T | undefined>;
  /** True once a load has answered. */
  loaded: Accessor<boolean>;
  reload(): Promise<void>;
}

/**
 * A load that runs at once and again on `reload`. A failure keeps the previous value and shows
 * nothing; when loads overlap, only the latest one's answer is kept.
 */
export function quietLoad<T>(fetch: () => Promise<T>, start = true): QuietLoad<T> {
  const [value, setValue] = createSignal<T>();
  const [loaded, setLoaded] = createSignal(false);
  let latest = 0;
  let live = true;
  onCleanup(() => {
    live = false;
  });

  async function reload(): Promise<void> {
    const mine = ++latest;
    try {
      const answer = await fetch();
      if (live && mine === latest) {
        setValue(() => answer);
        setLoaded(true);
      }
    } catch {
      // Background loads fail silently.
    }
  }
  if (start) void reload();
  return { value, loaded, reload };
}

/** Whether the media query matches, following changes while the owner lives. */
export function mediaMatches(query: string): Accessor<boolean> {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return () => true;
  const list = window.matchMedia(query);
  const [matches, setMatches] = createSignal(list.matches);
  const onChange = () => setMatches(list.matches);
  list.addEventListener?.("change", onChange);
  onCleanup(() => list.removeEventListener?.("change", onChange));
  return matches;
}
