import type { JSX } from "solid-js";
import { Show } from "solid-js";
import { LogoMark } from "../../ui/Logo";
import { GuestGuard } from "./guards";
import "./auth.css";

/** The frame of the four sign-in pages, inside the guest guard. */
export function AuthFrame(props: { title: string; footer?: JSX.Element; children?: JSX.Element }) {
  return (
    <GuestGuard>
      <div class="auth-page">
        <div class="auth-column">
          <div class="auth-brand">
            <LogoMark size={28} />
            <span>Tovra</span>
          </div>
          <section class="auth-card">
            <h1>{props.title}</h1>
            {props.children}
          </section>
          <Show when={props.footer}>
            <p class="auth-footer">{props.footer}</p>
          </Show>
        </div>
      </div>
    </GuestGuard>
  );
}

/** The error line under a form; empty text shows nothing. */
export function FormError(props: { text: string }) {
  return (
    <Show when={props.text}>
      <p class="form-error" role="alert">
        {props.text}
      </p>
    </Show>
  );
}

/** The message of a failure, or the fallback when it has none. */
export function errorText(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : "";
  return message || fallback;
}
