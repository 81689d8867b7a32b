import { A } from "@solidjs/router";
import MenuIcon from "lucide-solid/icons/menu";
import Moon from "lucide-solid/icons/moon";
import Sun from "lucide-solid/icons/sun";
import { createSignal, onCleanup, Show } from "solid-js";
import { Dynamic } from "solid-js/web";
import { Avatar } from "../../ui/Avatar";
import { LogoMark } from "../../ui/Logo";
import { useSession } from "../auth/session-context";
import { theme, toggleTheme } from "../prefs";
import { assetUrl } from "../session";
import type { AccountMenu } from "./AccountMenu";
import { toggleNav } from "./nav";

export function Header() {
  return (
    <header class="shell-header">
      <button
        type="button"
        class="icon-btn nav-toggle"
        aria-label="Open navigation"
        onClick={toggleNav}
      >
        <MenuIcon size={18} />
      </button>
      <A href="/app" class="shell-brand" end>
        <LogoMark size={22} />
        <span>Tovra</span>
      </A>
      <span class="shell-gap" />
      <ThemeButton />
      <AccountButton />
    </header>
  );
}

export function ThemeButton() {
  const dark = () => theme() === "dark";
  return (
    <button
      type="button"
      class="icon-btn"
      aria-label="Toggle color theme"
      title={dark() ? "Switch to light mode" : "Switch to dark mode"}
      onClick={toggleTheme}
    >
      <Show when={dark()} fallback={<Moon size={18} />}>
        <Sun size={18} />
      </Show>
    </button>
  );
}

/**
 * The account menu's trigger, drawn at first as a plain button of the same name and state. The
 * menu itself loads apart from the main script when the user heads for it: on the first hover,
 * focus or press (a window that never opens it does not hold its code in memory). It then takes
 * the button's place (and its focus), though never in the middle of a press. A press that came
 * before it had loaded is replayed on the menu's own trigger, so that it opens the same way: a
 * click opens it, Enter, Space or Down opens it on its first item, Up on its last.
 */
function AccountButton() {
  const session = useSession();
  const [menu, setMenu] = createSignal<typeof AccountMenu>();
  let button: HTMLButtonElement | undefined;
  let loaded: typeof AccountMenu | undefined;
  let requested = false;
  let pressing = false;
  let focused = false;
  let replay: ((trigger: HTMLButtonElement) => void) | undefined;

  const swap = () => {
    if (!loaded || pressing || menu()) return;
    focused = button !== undefined && document.activeElement === button;
    setMenu(() => loaded);
  };
  const load = () => {
    if (requested) return;
    requested = true;
    import("./AccountMenu").then(
      (m) => {
        loaded = m.AccountMenu;
        swap();
      },
      () => {
        // Not reachable now (a server whose client was replaced): the next press tries again.
        requested = false;
        replay = undefined;
      },
    );
  };
  const ready = (trigger: HTMLButtonElement) => {
    if (focused) trigger.focus();
    const press = replay;
    replay = undefined;
    press?.(trigger);
  };

  // A press ends with its click, which comes right after the pointer is released, or with
  // nothing when the pointer was moved off the button first.
  const unlisten = () => {
    window.removeEventListener("pointerup", release, true);
    window.removeEventListener("pointercancel", release, true);
  };
  const release = () => {
    unlisten();
    setTimeout(() => {
      pressing = false;
      swap();
    });
  };

  onCleanup(unlisten);

  const openKeys = new Set(["ArrowDown", "ArrowUp", "Enter", " "]);

  return (
    <Show
      when={menu()}
      fallback={
        <button
          ref={button}
          type="button"
          class="account-trigger"
          aria-haspopup="menu"
          aria-expanded="false"
          onPointerEnter={load}
          onFocus={load}
          onPointerDown={(event) => {
            if (event.button !== 0 || event.ctrlKey) return;
            // As the menu's own trigger does: a press does not move the focus.
            event.preventDefault();
            pressing = true;
            window.addEventListener("pointerup", release, true);
            window.addEventListener("pointercancel", release, true);
            load();
          }}
          onClick={() => {
            replay = (trigger) => trigger.click();
            load();
            release();
          }}
          onKeyDown={(event) => {
            if (!openKeys.has(event.key)) return;
            event.preventDefault();
            const key = event.key;
            replay = (trigger) =>
              trigger.dispatchEvent(
                new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }),
              );
            load();
          }}
        >
          <Avatar
            name={session.user()?.name ?? ""}
            src={assetUrl(session.user()?.avatar_url)}
            size={28}
          />
          <span class="visually-hidden">Account menu</span>
        </button>
      }
    >
      {(Menu) => <Dynamic component={Menu()} onReady={ready} />}
    </Show>
  );
}
