import { onMount, Show } from "solid-js";
import { isLocal, serverUrl } from "../session";
import { RELEASE_PAGE_URL, type VersionState, versionState } from "../version";

/** Which version runs, the server's version when it differs, and the update check. */
export function VersionLine(props: { state?: VersionState }) {
  const state = props.state ?? versionState;
  onMount(() => void state.probeServerVersion({ local: isLocal(), serverUrl: serverUrl() }));
  const server = () => {
    const v = state.serverVersion();
    return v && v !== state.appVersion ? v : undefined;
  };

  return (
    <div class="version-line">
      <div>
        Tovra {state.appVersion}
        <Show when={server()}>{(v) => <> · server {v()}</>}</Show>
      </div>
      <div>
        <Show
          when={state.checked()}
          fallback={
            <button
              type="button"
              class="link-btn version-check"
              disabled={state.checking()}
              onClick={() => void state.checkForUpdates()}
            >
              {state.checking() ? "Checking…" : "Check for updates"}
            </button>
          }
        >
          <Show when={!state.checkError()} fallback={<span>Update check failed</span>}>
            <Show when={state.updateAvailable()} fallback={<span>Up to date</span>}>
              <a href={RELEASE_PAGE_URL} target="_blank" rel="noopener noreferrer">
                {state.latestRelease()} available — download
              </a>
            </Show>
          </Show>
        </Show>
      </div>
    </div>
  );
}
