import { A } from "@solidjs/router";
import { createSignal, Show } from "solid-js";
import { api } from "../api/facade";
import { AuthField, AuthFrame, SubmitButton } from "./AuthFrame";

export function ForgotPage() {
  const [email, setEmail] = createSignal("");
  const [pending, setPending] = createSignal(false);
  const [sent, setSent] = createSignal(false);

  async function submit(event: SubmitEvent) {
    event.preventDefault();
    if (pending()) return;
    setPending(true);
    try {
      await api.forgotPassword(email());
    } catch {
      // The page never tells whether an account exists, so a failure reads like a success.
    } finally {
      setPending(false);
      setSent(true);
    }
  }

  return (
    <AuthFrame
      title="Reset your password"
      footer={
        <>
          Remembered it? <A href="/login">Back to sign in</A>
        </>
      }
    >
      <Show
        when={!sent()}
        fallback={
          <p class="auth-note" role="status">
            If an account exists for that email, a reset link was sent.
          </p>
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
          <SubmitButton pending={pending()} label="Send reset link" busyLabel="Sending..." />
        </form>
      </Show>
    </AuthFrame>
  );
}
