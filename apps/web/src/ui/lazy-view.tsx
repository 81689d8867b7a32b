// Screens that load with their first opening, apart from the main script, so that the first
// screen shows sooner. Unlike Solid's lazy(), no Suspense boundary is involved: the resources a
// screen reads keep their own loading states, and navigation never waits on them.
import { createSignal, type JSX, Match, Switch, untrack } from "solid-js";
import { LoadingIndicator } from "./Spinner";

type Screen<P> = (props: P) => JSX.Element;

export type LazyView<P> = Screen<P> & {
  /** Starts loading the screen's code ahead of its first opening (idle time, hover). */
  preload: () => Promise<Screen<P>>;
};

export function lazyView<P>(load: () => Promise<Screen<P>>): LazyView<P> {
  let loaded: Screen<P> | undefined;
  let loading: Promise<Screen<P>> | undefined;
  const preload = () => {
    loading ??= load().then(
      (view) => (loaded = view),
      (error: unknown) => {
        // Let the next opening try again.
        loading = undefined;
        throw error;
      },
    );
    return loading;
  };

  const View = (props: P) => {
    if (loaded) return untrack(() => (loaded as Screen<P>)(props));
    const [view, setView] = createSignal<Screen<P>>();
    const [failed, setFailed] = createSignal(false);
    preload().then(
      (component) => setView(() => component),
      () => setFailed(true),
    );
    return (
      <Switch fallback={<LoadingIndicator />}>
        <Match when={view()}>{(component) => untrack(() => component()(props))}</Match>
        <Match when={failed()}>
          <LoadFailed />
        </Match>
      </Switch>
    );
  };
  return Object.assign(View, { preload });
}

/**
 * A screen's code that did not arrive: most often the client was updated on the server since
 * this page loaded, and loading the page again fetches the current one.
 */
function LoadFailed() {
  return (
    <div class="lazy-view-failed" role="alert">
      <p>This screen could not be loaded.</p>
      <button type="button" class="btn" onClick={() => window.location.reload()}>
        Reload
      </button>
    </div>
  );
}
