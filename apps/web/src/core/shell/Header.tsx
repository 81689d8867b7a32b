import { Menu } from "@ark-ui/solid";
import { A, useNavigate } from "@solidjs/router";
import MenuIcon from "lucide-solid/icons/menu";
import Moon from "lucide-solid/icons/moon";
import Sun from "lucide-solid/icons/sun";
import { Show } from "solid-js";
import { Avatar } from "../../ui/Avatar";
import { LogoMark } from "../../ui/Logo";
import { useSession } from "../auth/session-context";
import { theme, toggleTheme } from "../prefs";
import { assetUrl } from "../session";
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
      <AccountMenu />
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

function AccountMenu() {
  const session = useSession();
  const navigate = useNavigate();
  const name = () => session.user()?.name ?? "";

  async function signOut() {
    try {
      await session.logout();
    } catch {
      // Signed out on this device either way.
    }
    navigate("/login");
  }

  return (
    <Menu.Root
      positioning={{ placement: "bottom-end" }}
      onSelect={(details) => {
        if (details.value === "settings") navigate("/app/settings");
        if (details.value === "sign-out") void signOut();
      }}
    >
      <Menu.Trigger class="account-trigger">
        <Avatar name={name()} src={assetUrl(session.user()?.avatar_url)} size={28} />
        <span class="visually-hidden">Account menu</span>
      </Menu.Trigger>
      <Menu.Positioner>
        <Menu.Content class="menu-content">
          <div class="account-who">
            <div class="account-name">{name()}</div>
            <div class="account-email">{session.user()?.email}</div>
          </div>
          <Menu.Separator class="menu-separator" />
          <Menu.Item value="settings" class="menu-item">
            Settings
          </Menu.Item>
          <Menu.Item value="sign-out" class="menu-item">
            Sign out
          </Menu.Item>
        </Menu.Content>
      </Menu.Positioner>
    </Menu.Root>
  );
}
