// The two guards: signed-out visitors stay out of the application, signed-in ones out of the
// sign-in pages.
import { Navigate, useSearchParams } from "@solidjs/router";
import { type JSX, Match, Switch } from "solid-js";
import { LoadingIndicator } from "../../ui/Spinner";
import { safeNext } from "./next";
import { useSession } from "./session-context";

export function SignedInGuard(props: { children?: JSX.Element }) {
  const session = useSession();
  return (
    <Switch>
      <Match when={session.loading()}>
        <LoadingIndicator />
      </Match>
      <Match when={session.user()}>{props.children}</Match>
      <Match when={!session.user()}>
        <Navigate href="/login" />
      </Match>
    </Switch>
  );
}

export function GuestGuard(props: { children?: JSX.Element }) {
  const session = useSession();
  const [params] = useSearchParams();
  const next = () => {
    const value = params.next;
    return safeNext(Array.isArray(value) ? value[0] : value);
  };
  return (
    <Switch>
      <Match when={session.loading()}>
        <LoadingIndicator />
      </Match>
      <Match when={!session.user()}>{props.children}</Match>
      <Match when={session.user()}>
        <Navigate href={next()} />
      </Match>
    </Switch>
  );
}
