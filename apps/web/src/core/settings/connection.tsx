// The "Connection" section: where the data lives, switching servers, working locally, copying
// local data to a server and the saved servers.
import X from "lucide-solid/icons/x";
import { createSignal, For, Show } from "solid-js";
import { LocalCopyForm } from "../../local/SyncForm";
import { errorText } from "../../ui/errors";
import { stripTrailingSlashes } from "../address";
import { clientFor } from "../auth/server-client";
import { useSession } from "../auth/session-context";
import {
  connectionColor,
  connections,
  forgetConnection,
  isDesktop,
  isLocal,
  rememberConnection,
  type SavedConnection,
  serverUrl,
  switchConnection,
} from "../session";
import { createSectionReport, ReportLines, type SectionReport, SettingsSection } from "./section";
import { createServerCredentials, ServerFields } from "./server-fields";
import "../../ui/settings-form.css";

/**
 * What the copy of this device's data to a server receives: the section's shared error and
 * success lines. The copy form renders its own text, inputs (`ServerFields`), progress line
 * and button.
 */
export interface LocalCopyFormProps {
  report: SectionReport;
}

function pageOrigin(): string {
  return globalThis.location?.origin ?? "";
}

function StatusCard() {
  return (
    <div class="connection-status">
      <span class="dot" classList={{ "dot-local": isLocal(), "dot-server": !isLocal() }} />
      <div>
        <div class="connection-title">
          {isLocal() ? "This device (local)" : serverUrl() || pageOrigin()}
        </div>
        <div class="muted connection-subtitle">
          {isLocal()
            ? "Everything is stored on this device. Nothing is shared."
            : "Connected — syncs across devices signed in here."}
        </div>
      </div>
    </div>
  );
}

/**
 * Signs in on another server with the session's own sign-in, which makes that server current
 * and remembers it. The page stays where it is.
 */
function ConnectForm(props: { intro: string; report: SectionReport; onDone?: () => void }) {
  const session = useSession();
  const form = createServerCredentials();
  const [pending, setPending] = createSignal(false);

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    props.report.clear();
    setPending(true);
    try {
      const { server, email, password } = form.values;
      await session.login({ email, password }, server);
      form.reset();
      props.onDone?.();
    } catch (failure) {
      props.report.fail(errorText(failure, "Could not connect"));
    } finally {
      setPending(false);
    }
  }

  return (
    <form class="settings-form" onSubmit={submit}>
      <p class="muted">{props.intro}</p>
      <ServerFields form={form} />
      <div>
        <button type="submit" class="btn btn-primary" disabled={pending()}>
          {pending() ? "Connecting..." : "Connect & sign in"}
        </button>
      </div>
    </form>
  );
}

/** Signs in on a further server with a client of its own; the current connection stays. */
function AddServerForm(props: { report: SectionReport; onDone: () => void }) {
  const form = createServerCredentials();
  const [pending, setPending] = createSignal(false);

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    props.report.clear();
    setPending(true);
    try {
      const address = stripTrailingSlashes(form.values.server.trim());
      const answer = await clientFor(address).login({
        email: form.values.email,
        password: form.values.password,
      });
      if (!answer?.token) throw new Error("server did not return a token");
      rememberConnection(address, answer.token);
      form.reset();
      props.onDone();
    } catch (failure) {
      props.report.fail(errorText(failure, "Could not reach or sign in"));
    } finally {
      setPending(false);
    }
  }

  return (
    <form class="settings-form" onSubmit={submit} aria-label="Add server">
      <ServerFields form={form} forgetPassword />
      <div>
        <button type="submit" class="btn btn-primary" disabled={pending()}>
          {pending() ? "Signing in…" : "Save connection"}
        </button>
      </div>
    </form>
  );
}

function SavedServerRow(props: { entry: SavedConnection }) {
  const colour = () => `hsl(${connectionColor(props.entry.url)} 65% 55%)`;
  return (
    <li class="saved-server">
      <span class="dot" style={{ background: colour() }} />
      <span class="saved-server-label">{props.entry.label}</span>
      <span class="muted saved-server-url">{props.entry.url}</span>
      <Show
        when={props.entry.url === serverUrl()}
        fallback={
          <button type="button" class="btn" onClick={() => switchConnection(props.entry, "/app")}>
            Switch
          </button>
        }
      >
        <span class="tag">active</span>
      </Show>
      <button
        type="button"
        class="icon-btn"
        title="Forget this server"
        aria-label={`Forget ${props.entry.label}`}
        onClick={() => forgetConnection(props.entry.id)}
      >
        <X size={14} />
      </button>
    </li>
  );
}

function SavedServers(props: { report: SectionReport }) {
  const [adding, setAdding] = createSignal(false);
  return (
    <div class="saved-servers">
      <div class="saved-servers-head">
        <h3>Saved servers</h3>
        <button
          type="button"
          class="btn"
          aria-expanded={adding()}
          onClick={() => setAdding(!adding())}
        >
          Add server
        </button>
      </div>
      <p class="muted">
        Sign in to additional Tovra servers — their projects appear in the rail under their own
        label, and clicking one hops over.
      </p>
      <Show when={adding()}>
        <AddServerForm report={props.report} onDone={() => setAdding(false)} />
      </Show>
      <Show
        when={connections().length > 0}
        fallback={
          <p class="muted">No saved servers — signing in on another origin saves it here.</p>
        }
      >
        <ul class="saved-server-list">
          <For each={connections()}>{(entry) => <SavedServerRow entry={entry} />}</For>
        </ul>
      </Show>
    </div>
  );
}

export function ConnectionSection() {
  const session = useSession();
  const report = createSectionReport();
  const [different, setDifferent] = createSignal(false);

  return (
    <SettingsSection title="Connection">
      <StatusCard />
      <Show
        when={!isLocal()}
        fallback={
          <>
            <LocalCopyForm report={report} />
            <ConnectForm
              report={report}
              intro="Or connect a server now — you'll sign in there and leave local mode. Sync first if you want this device's data kept."
            />
          </>
        }
      >
        <Show when={isDesktop() || serverUrl()}>
          <div class="settings-actions">
            <button
              type="button"
              class="btn"
              aria-expanded={different()}
              onClick={() => setDifferent(!different())}
            >
              Different server
            </button>
            <button type="button" class="btn" onClick={() => void session.enterLocal()}>
              Work locally
            </button>
          </div>
          <Show when={different()}>
            <ConnectForm
              report={report}
              intro="Sign in on a different Tovra server — you'll leave this one."
              onDone={() => setDifferent(false)}
            />
          </Show>
        </Show>
        <SavedServers report={report} />
      </Show>
      <ReportLines report={report} />
    </SettingsSection>
  );
}
