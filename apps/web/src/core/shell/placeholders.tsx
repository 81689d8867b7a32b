// Pages that later features fill in. Each has its heading so navigation can be followed.
import type { JSX } from "solid-js";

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

export function ProfilePage() {
  return <Placeholder title="Profile" />;
}
