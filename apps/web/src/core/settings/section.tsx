// Pieces every section of the settings page shares: the section frame with its heading, the
// section's one error line and one success line, and the image-address field.
import { createSignal, type JSX, Show } from "solid-js";
import { errorText, FormError } from "../../ui/errors";
import type { Workspace } from "../records";

/** One section of the settings page: a heading and its content, separated from the next by a rule. */
export function SettingsSection(props: { title: string; children?: JSX.Element }) {
  const id = `settings-${props.title.toLowerCase().replace(/[^a-z]+/g, "-")}`;
  return (
    <section class="settings-section" aria-labelledby={id}>
      <h2 id={id}>{props.title}</h2>
      {props.children}
    </section>
  );
}

/**
 * What a section that manages the workspace hands to the component it hosts: the first
 * workspace of the session and whether the signed-in user may manage it (owner or admin).
 */
export interface WorkspaceSectionProps {
  workspace: Workspace;
  canManage: boolean;
}

/** The error line and success line shared by every form of one section. */
export interface SectionReport {
  error: () => string;
  success: () => string;
  /** Clears both lines; every submit starts with it. */
  clear(): void;
  fail(text: string): void;
  succeed(text: string): void;
}

export function createSectionReport(): SectionReport {
  const [error, setError] = createSignal("");
  const [success, setSuccess] = createSignal("");
  return {
    error,
    success,
    clear() {
      setError("");
      setSuccess("");
    },
    fail(text) {
      setSuccess("");
      setError(text);
    },
    succeed(text) {
      setError("");
      setSuccess(text);
    },
  };
}

/** The section's two lines, shown at its end. */
export function ReportLines(props: { report: SectionReport }) {
  return (
    <>
      <FormError text={props.report.error()} />
      <Show when={props.report.success()}>
        <p class="form-success" role="status">
          {props.report.success()}
        </p>
      </Show>
    </>
  );
}

/**
 * An image address and a "Set" button; the caller's action receives the trimmed address.
 * Used for avatars, workspace and project icons and agent logos.
 */
export function ImageAddressField(props: {
  placeholder: string;
  action: (address: string) => Promise<unknown>;
}) {
  const [address, setAddress] = createSignal("");
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal("");
  const trimmed = () => address().trim();

  async function set() {
    if (pending() || !trimmed()) return;
    setPending(true);
    setError("");
    try {
      await props.action(trimmed());
      setAddress("");
    } catch (failure) {
      setError(errorText(failure, "could not set image"));
    } finally {
      setPending(false);
    }
  }

  return (
    <div class="image-address">
      <div class="image-address-row">
        <input
          type="url"
          class="input"
          aria-label="Image URL"
          placeholder={props.placeholder}
          value={address()}
          onInput={(e) => setAddress(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              void set();
            }
          }}
        />
        <button
          type="button"
          class="btn"
          disabled={pending() || !trimmed()}
          onClick={() => void set()}
        >
          Set
        </button>
      </div>
      <FormError text={error()} />
    </div>
  );
}
