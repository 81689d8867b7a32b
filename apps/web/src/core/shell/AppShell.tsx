import { type JSX, onCleanup, onMount, Show } from "solid-js";
import { localStore } from "../../local/api";
import { SaveNotice } from "../../local/SaveNotice";
import { useDismiss } from "../../ui/dismiss";
import { SignedInGuard } from "../auth/guards";
import { rememberMissingFonts } from "../fonts";
import { preloadProjectPageOnIntent, whenIdle } from "../screens";
import { CommandPalette } from "./CommandPalette";
import { Header } from "./Header";
import { closeNav, navOpen } from "./nav";
import { ProjectsProvider } from "./projects-context";
import { Sidebar } from "./Sidebar";
import "./shell.css";

/** Every signed-in page: header, sidebar and the scrolling main area, with the palette above. */
export function AppShell(props: { children?: JSX.Element }) {
  return (
    <SignedInGuard>
      <ProjectsProvider>
        <ShellLayout>{props.children}</ShellLayout>
      </ProjectsProvider>
    </SignedInGuard>
  );
}

function ShellLayout(props: { children?: JSX.Element }) {
  useDismiss(closeNav, navOpen);
  onCleanup(closeNav);
  onMount(() => onCleanup(preloadProjectPageOnIntent()));
  onMount(() => onCleanup(whenIdle(() => rememberMissingFonts())));

  return (
    <div class="shell" classList={{ "nav-open": navOpen() }}>
      <Header />
      <SaveNotice store={localStore()} />
      <div class="shell-body">
        <Sidebar />
        <Show when={navOpen()}>
          <button
            type="button"
            class="nav-scrim"
            aria-label="Close navigation"
            onClick={closeNav}
          />
        </Show>
        <main class="shell-main">{props.children}</main>
      </div>
      <CommandPalette />
    </div>
  );
}
