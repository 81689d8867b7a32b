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
 * The project page is where a user goes from the overview: its code loads once the shell is on
 * screen and the page is idle, so that the first opening of a project does not wait for it.
 * Returns the cancel for a shell that goes away first.
 */
export function preloadAfterFirstScreen(): () => void {
  return whenIdle(() => void ProjectPage.preload().catch(() => {}));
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
