// The "Connection" section: where the data lives, switching servers, working locally, copying
// local data to a server and the saved servers.
import { Show } from "solid-js";
import { isLocal, serverUrl } from "../session";
import { createSectionReport, ReportLines, type SectionReport, SettingsSection } from "./section";

/**
 * What the copy of this device's data to a server receives: the section's shared error and
 * success lines. The copy form renders its own text, inputs, progress line and button.
 */
export interface LocalCopyFormProps {
  report: SectionReport;
}

/** The copy form; shown in local mode above the connect form. Plugs in from the sync code. */
function LocalCopyForm(_props: LocalCopyFormProps) {
  return null;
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

export function ConnectionSection() {
  const report = createSectionReport();
  return (
    <SettingsSection title="Connection">
      <StatusCard />
      <Show when={isLocal()}>
        <LocalCopyForm report={report} />
      </Show>
      <ReportLines report={report} />
    </SettingsSection>
  );
}
