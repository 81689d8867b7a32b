// The approval page at /connect: a user signed in here in an ordinary browser approves the
// desktop app's browser sign-in by its code.
import { useNavigate, useSearchParams } from "@solidjs/router";
import { createSignal, Match, Show, Switch } from "solid-js";
import { Spinner } from "../../ui/Spinner";
import { isApiClientError } from "../api/error";
import { api } from "../api/facade";
import { useSession } from "./session-context";
import "./connect.css";

/** First four characters, an ellipsis, last four. */
export function shortCode(code: string): string {
  return `${code.slice(0, 4)}…${code.slice(-4)}`;
}

/** The text shown for a failed approval. */
export function approvalErrorText(error: unknown): string {
  if (isApiClientError(error)) {
    if (error.status === 409) return "That code was already used or approved elsewhere.";
    if (error.status === 400 || error.status === 404) {
      return "This code is expired or invalid — start over from the app.";
    }
  }
  const message = error instanceof Error ? error.message : "";
  return message || "Approval failed";
}

export function ConnectPage() {
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const session = useSession();
  const code = () => {
    const value = params.code;
    return (Array.isArray(value) ? value[0] : value) ?? "";
  };
  const [running, setRunning] = createSignal(false);
  const [approved, setApproved] = createSignal(false);
  const [error, setError] = createSignal("");

  async function approve() {
    if (!code() || running()) return;
    setError("");
    setRunning(true);
    try {
      await api.browserAuthApprove(code());
      setApproved(true);
    } catch (failure) {
      setError(approvalErrorText(failure));
    } finally {
      setRunning(false);
    }
  }

  function signIn() {
    // The code is encoded inside the way back too, so that it survives the round trip whole.
    const back = `/connect?code=${encodeURIComponent(code())}`;
    navigate(`/login?next=${encodeURIComponent(back)}`);
  }

  return (
    <main class="connect-page">
      <section class="connect-card">
        <p class="connect-caption">Tovra</p>
        <h1>Connect the desktop app?</h1>
        <p class="connect-text">
          Approving signs the desktop app into this server. The code expires after 10 minutes and
          works once.
        </p>
        <Show when={code()}>
          <p class="connect-request">
            Approval request <code>{shortCode(code())}</code>
          </p>
        </Show>
        <Show when={error()}>
          <p class="connect-error" role="alert">
            {error()}
          </p>
        </Show>
        <div class="connect-actions">
          <Switch>
            <Match when={approved()}>
              <p class="connect-approved" role="status">
                Approved — you can close this tab.
              </p>
            </Match>
            {/* Neither button until the session check has told which one applies. */}
            <Match when={session.loading()}>
              <Spinner size={14} />
            </Match>
            <Match when={session.user()}>
              {(user) => (
                <button
                  type="button"
                  class="connect-button"
                  disabled={running() || !code()}
                  onClick={() => void approve()}
                >
                  <Show when={running()}>
                    <Spinner size={14} />
                  </Show>
                  {`Approve as ${user().name}`}
                </button>
              )}
            </Match>
            <Match when={true}>
              <button type="button" class="connect-button" onClick={signIn}>
                Sign in to approve
              </button>
            </Match>
          </Switch>
        </div>
      </section>
    </main>
  );
}

export default ConnectPage;
