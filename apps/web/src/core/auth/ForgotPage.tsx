import { A } from "@solidjs/router";
import { createSignal, Show } from "solid-js";
import { api } from "../api/facade";
import { AuthFrame } from "./AuthFrame";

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
          <label class="field">
            Email
            <input
              class="input"
              type="email"
              name="email"
              autocomplete="email"
              required
              value={email()}
              onInput={(e) => setEmail(e.currentTarget.value)}
            />
          </label>
          <button type="submit" class="btn btn-primary btn-block" disabled={pending()}>
            {pending() ? "Sending..." : "Send reset link"}
          </button>
        </form>
      </Show>
    </AuthFrame>
  );
}
