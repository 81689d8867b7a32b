import { A } from "@solidjs/router";
import { createSignal, onMount, Show } from "solid-js";
import { errorText, FormError } from "../../ui/errors";
import { Spinner } from "../../ui/Spinner";
import { isApiClientError } from "../api/error";
import * as record from "../session";
import { AuthField, AuthFrame, SubmitButton } from "./AuthFrame";
import { createBrowserSignIn } from "./browser-sign-in";
import { clientFor } from "./server-client";
import { useSession } from "./session-context";

export const SERVER_URL_PLACEHOLDER = "https://tovra.example.com";

export function LoginPage() {
  const session = useSession();
  const desktop = record.isDesktop();
  const stored = record.serverUrl();
  const [email, setEmail] = createSignal("");
  const [password, setPassword] = createSignal("");
  const [showServer, setShowServer] = createSignal(stored !== "");
  const [server, setServer] = createSignal(stored);
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal("");
  const [desktopServer, setDesktopServer] = createSignal("");

  onMount(() => {
    if (desktop && !stored) {
      void record.readDesktopConfig().then((address) => setDesktopServer(address ?? ""));
    }
  });

  const browser = createBrowserSignIn({
    fieldServer: () => (showServer() ? server().trim() : ""),
    storedServer: record.serverUrl,
    desktopServer,
    isDesktop: () => desktop,
    readDesktopServer: record.readDesktopConfig,
    pageOrigin: () => window.location.origin,
    clientFor,
    openExternal: record.openExternal,
    adoptToken: session.adoptToken,
    showServerField: () => setShowServer(true),
  });

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    if (pending()) return;
    setError("");
    setPending(true);
    try {
      const address = showServer() ? server().trim() : "";
      await session.login({ email: email(), password: password() }, address || undefined);
    } catch (e) {
      setError(
        isApiClientError(e) && e.status === 401
          ? "Invalid email or password"
          : errorText(e, "Sign in failed"),
      );
    } finally {
      setPending(false);
    }
  }

  const offersChoices = () => desktop || record.serverUrl() !== "";

  return (
    <AuthFrame
      title="Sign in"
      footer={
        <>
          New here? <A href="/register">Create an account</A>
        </>
      }
    >
      <form onSubmit={submit}>
        <AuthField
          label="Email"
          type="email"
          name="email"
          autocomplete="email"
          required
          value={email()}
          onInput={setEmail}
        />
        <AuthField
          label="Password"
          type="password"
          name="password"
          autocomplete="current-password"
          required
          value={password()}
          onInput={setPassword}
        />
        <Show when={showServer()}>
          <AuthField
            label="Server URL"
            type="url"
            name="server_url"
            placeholder={SERVER_URL_PLACEHOLDER}
            value={server()}
            onInput={setServer}
          />
        </Show>
        <div class="auth-row">
          <Show when={offersChoices()} fallback={<span />}>
            <button type="button" class="link-btn" onClick={() => setShowServer((s) => !s)}>
              {showServer() ? "This server" : "Different server"}
            </button>
          </Show>
          <A href="/forgot">Forgot password?</A>
        </div>
        <FormError text={error()} />
        <SubmitButton pending={pending()} label="Sign in" busyLabel="Signing in..." />
      </form>
      <Show when={desktop}>
        <hr class="auth-rule" />
        <div class="auth-alt">
          <Show
            when={browser.waiting()}
            fallback={
              <button type="button" class="btn btn-block" onClick={() => void browser.start()}>
                Sign in via browser — approve in your default browser
              </button>
            }
          >
            <div class="auth-waiting">
              <Spinner size={14} />
              <span>Waiting for approval in your browser…</span>
              <button type="button" class="link-btn" onClick={browser.cancel}>
                cancel
              </button>
            </div>
          </Show>
          <FormError text={browser.error()} />
        </div>
      </Show>
      <Show when={offersChoices()}>
        <div class="auth-alt">
          <button type="button" class="btn btn-block" onClick={() => void session.enterLocal()}>
            Work locally on this device — no server needed
          </button>
        </div>
      </Show>
    </AuthFrame>
  );
}
