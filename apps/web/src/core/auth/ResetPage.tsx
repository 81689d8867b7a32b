import { A, useSearchParams } from "@solidjs/router";
import { createSignal, Match, Switch } from "solid-js";
import { errorText, FormError } from "../../ui/errors";
import { isApiClientError } from "../api/error";
import { api } from "../api/facade";
import { AuthField, AuthFrame, SubmitButton } from "./AuthFrame";

export function ResetPage() {
  const [params] = useSearchParams();
  const token = () => {
    const value = params.token;
    return (Array.isArray(value) ? value[0] : value) ?? "";
  };
  const [password, setPassword] = createSignal("");
  const [confirm, setConfirm] = createSignal("");
  const [pending, setPending] = createSignal(false);
  const [error, setError] = createSignal("");
  const [done, setDone] = createSignal(false);

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    if (pending()) return;
    setError("");
    if (password() !== confirm()) {
      setError("Passwords do not match");
      return;
    }
    setPending(true);
    try {
      await api.resetPassword(token(), password());
      setDone(true);
    } catch (e) {
      setError(
        isApiClientError(e) && e.status === 400
          ? "This reset link is invalid or has expired"
          : errorText(e, "Reset failed"),
      );
    } finally {
      setPending(false);
    }
  }

  return (
    <AuthFrame title="Set a new password">
      <Switch>
        <Match when={!token()}>
          <p class="auth-note">
            This reset link is missing its token. Request a <A href="/forgot">new one</A>.
          </p>
        </Match>
        <Match when={done()}>
          <p class="auth-note" role="status">
            Password updated. <A href="/login">Sign in</A> with your new password.
          </p>
        </Match>
        <Match when={token()}>
          <form onSubmit={submit}>
            <AuthField
              label="New password"
              type="password"
              name="password"
              autocomplete="new-password"
              required
              value={password()}
              onInput={setPassword}
            />
            <AuthField
              label="Confirm password"
              type="password"
              name="confirm"
              autocomplete="new-password"
              required
              value={confirm()}
              onInput={setConfirm}
            />
            <FormError text={error()} />
            <SubmitButton pending={pending()} label="Update password" busyLabel="Updating..." />
          </form>
        </Match>
      </Switch>
    </AuthFrame>
  );
}
