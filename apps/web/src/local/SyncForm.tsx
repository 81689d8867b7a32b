// The Connection section's copy of this device's workspace to a server (local mode only).
import { createSignal, type JSX, Show } from "solid-js";
import { createClient } from "../core/api/client";
import type { LocalCopyFormProps } from "../core/settings/connection";
import { createServerCredentials, ServerFields } from "../core/settings/server-fields";
import { errorText } from "../ui/errors";
import { localStore } from "./api";
import { readThroughObjectURL, type SyncCounts, type SyncDependencies, syncToServer } from "./sync";
import "../ui/settings-form.css";

export function syncedText(c: SyncCounts): string {
  return `Synced ${c.projects} project(s), ${c.messages} message(s), ${c.issues} issue(s), ${c.todos} todo(s), ${c.briefs} brief(s). Local data is unchanged.`;
}

const pageDependencies = (): SyncDependencies => ({
  store: localStore(),
  client: createClient,
  readAttachment: readThroughObjectURL,
});

export function LocalCopyForm(
  props: LocalCopyFormProps & { dependencies?: SyncDependencies },
): JSX.Element {
  const form = createServerCredentials();
  const [running, setRunning] = createSignal(false);
  const [step, setStep] = createSignal("");

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    if (running()) return;
    props.report.clear();
    setRunning(true);
    try {
      const { server, email, password } = form.values;
      const deps = props.dependencies ?? pageDependencies();
      const counts = await syncToServer(deps, server.trim(), email, password, setStep);
      props.report.succeed(syncedText(counts));
    } catch (failure) {
      props.report.fail(errorText(failure, "Sync failed"));
    } finally {
      setStep("");
      setRunning(false);
    }
  }

  return (
    <form class="settings-form" onSubmit={submit} aria-label="Sync to server">
      <p class="muted">
        Copy this device's workspace to a server. Creates projects, replays messages and issues —
        local data stays here either way.
      </p>
      <ServerFields form={form} />
      <Show when={running() && step()}>
        <p class="muted" role="status">
          {step()}…
        </p>
      </Show>
      <div>
        <button type="submit" class="btn btn-primary" disabled={running()}>
          {running() ? "Syncing..." : "Sync to server"}
        </button>
      </div>
    </form>
  );
}
