import type { JSX } from "solid-js";
import { Show } from "solid-js";
import { LogoMark } from "../../ui/Logo";
import { GuestGuard } from "./guards";
import "./auth.css";

/** The frame of the four sign-in pages, inside the guest guard. */
export function AuthFrame(props: { title: string; footer?: JSX.Element; children?: JSX.Element }) {
  return (
    <GuestGuard>
      <main class="auth-page">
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
      </main>
    </GuestGuard>
  );
}

/** A labelled input of a sign-in form, showing `value` and reporting each edit. */
export function AuthField(props: {
  label: string;
  type: "email" | "password" | "text" | "url";
  name: string;
  autocomplete?: string;
  placeholder?: string;
  required?: boolean;
  value: string;
  onInput: (value: string) => void;
}) {
  return (
    <label class="field">
      {props.label}
      <input
        class="input"
        type={props.type}
        name={props.name}
        autocomplete={props.autocomplete}
        placeholder={props.placeholder}
        required={props.required}
        value={props.value}
        onInput={(e) => props.onInput(e.currentTarget.value)}
      />
    </label>
  );
}

/** The form's submit button; it reads `busyLabel` and stays disabled while `pending`. */
export function SubmitButton(props: { pending: boolean; label: string; busyLabel: string }) {
  return (
    <button type="submit" class="btn btn-primary btn-block" disabled={props.pending}>
      {props.pending ? props.busyLabel : props.label}
    </button>
  );
}
