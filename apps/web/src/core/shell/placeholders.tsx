// Pages that later features fill in. Each has its heading so navigation can be followed.
import type { JSX } from "solid-js";
import { AppearanceSection } from "../settings/appearance";

function Placeholder(props: { title: string; children?: JSX.Element }) {
  return (
    <section class="placeholder-page">
      <h1>{props.title}</h1>
      {props.children}
    </section>
  );
}

export function InboxPage() {
  return <Placeholder title="Inbox" />;
}

export function BoardPage() {
  return <Placeholder title="Board" />;
}

export function ProfilePage() {
  return <Placeholder title="Profile" />;
}

export function AgentPage() {
  return <Placeholder title="Agent" />;
}

/** Settings: for now only the Appearance rows. */
export function SettingsPage() {
  return (
    <Placeholder title="Settings">
      <AppearanceSection />
    </Placeholder>
  );
}
