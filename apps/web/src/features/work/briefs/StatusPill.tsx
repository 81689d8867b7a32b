import { statusTone } from "./policy";

export function StatusPill(props: { status: string }) {
  return <span class={`brief-pill brief-pill-${statusTone(props.status)}`}>{props.status}</span>;
}
