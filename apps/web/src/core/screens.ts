// The screens that load with their first opening, apart from the main script (ui/lazy-view.tsx).
// The shell and the project overview are not among them: they are the first screen of a
// signed-in start and come with the main script.
import { lazyView } from "../ui/lazy-view";

export const LoginPage = lazyView(() => import("./auth/LoginPage").then((m) => m.LoginPage));
export const RegisterPage = lazyView(() =>
  import("./auth/RegisterPage").then((m) => m.RegisterPage),
);
export const ForgotPage = lazyView(() => import("./auth/ForgotPage").then((m) => m.ForgotPage));
export const ResetPage = lazyView(() => import("./auth/ResetPage").then((m) => m.ResetPage));
export const ConnectPage = lazyView(() => import("./auth/ConnectPage").then((m) => m.ConnectPage));
export const InboxPage = lazyView(() =>
  import("../features/messaging/inbox/InboxPage").then((m) => m.InboxPage),
);
export const ProfilePage = lazyView(() =>
  import("../features/messaging/inbox/ProfilePage").then((m) => m.ProfilePage),
);
export const ProjectPage = lazyView(() =>
  import("../features/work/project/ProjectPage").then((m) => m.ProjectPage),
);
export const BoardPage = lazyView(() =>
  import("../features/work/boards/BoardPage").then((m) => m.BoardPage),
);
export const IssuePage = lazyView(() =>
  import("../features/work/issues/IssuePage").then((m) => m.IssuePage),
);
export const IssueByKeyPage = lazyView(() =>
  import("./shell/IssueByKey").then((m) => m.IssueByKeyPage),
);
export const AgentPage = lazyView(() =>
  import("../features/integrations/agents/AgentPage").then((m) => m.AgentPage),
);
export const SettingsPage = lazyView(() =>
  import("./settings/SettingsPage").then((m) => m.SettingsPage),
);

/**
 * The project page is where a user goes from the overview. Its code (larger than the main script)
 * starts loading when the user heads for a project: a pointer over, or the focus on, a link to
 * one. That comes a good hundred milliseconds before the press, time enough to load and run the
 * code, so the first opening does not wait for it; a window left on its first screen does not
 * hold that code in memory. Returns the cancel for a shell that goes away first.
 */
export function preloadProjectPageOnIntent(root: Document = document): () => void {
  const stop = () => {
    root.removeEventListener("pointerover", onIntent, true);
    root.removeEventListener("focusin", onIntent, true);
  };
  function onIntent(event: Event) {
    const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!link || !isProjectAddress(link.getAttribute("href") ?? "")) return;
    stop();
    void ProjectPage.preload().catch(() => {});
  }
  root.addEventListener("pointerover", onIntent, true);
  root.addEventListener("focusin", onIntent, true);
  return stop;
}

/** Whether an in-app address opens a project's page (not its board or one of its issues). */
export function isProjectAddress(href: string): boolean {
  return /^\/app\/p\/[^/?#]+\/?(?:[?#]|$)/.test(href);
}

/** Runs `run` once the page is idle; returns the cancel. */
export function whenIdle(run: () => void): () => void {
  if (typeof window.requestIdleCallback === "function") {
    const id = window.requestIdleCallback(run, { timeout: 2000 });
    return () => window.cancelIdleCallback(id);
  }
  // The web view has no idle callback: a short wait after the next frame leaves the first
  // screen's drawing and its data loading to go first.
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(run, 300);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}
