// The three inputs every server form of the Connection section asks for: the server address and
// an account's e-mail and password.
import { createStore } from "solid-js/store";

export interface ServerCredentials {
  server: string;
  email: string;
  password: string;
}

export function createServerCredentials() {
  const [values, setValues] = createStore<ServerCredentials>({
    server: "",
    email: "",
    password: "",
  });
  return {
    values,
    set: <K extends keyof ServerCredentials>(key: K, value: string) => setValues(key, value),
    reset: () => setValues({ server: "", email: "", password: "" }),
  };
}

export type ServerCredentialsForm = ReturnType<typeof createServerCredentials>;

/** "Server URL", "Account email" and "Account password", all required. */
export function ServerFields(props: {
  form: ServerCredentialsForm;
  /** Keeps the browser from offering to remember the password (the add-server form). */
  forgetPassword?: boolean;
}) {
  const field = (
    key: keyof ServerCredentials,
    label: string,
    type: string,
    placeholder: string,
    autocomplete: string,
  ) => (
    <label class="field">
      {label}
      <input
        class="input"
        type={type}
        name={key}
        required
        placeholder={placeholder}
        autocomplete={autocomplete}
        value={props.form.values[key]}
        onInput={(e) => props.form.set(key, e.currentTarget.value)}
      />
    </label>
  );
  return (
    <div class="server-fields">
      {field("server", "Server URL", "url", "https://tovra.example.com", "url")}
      {field("email", "Account email", "email", "you@example.com", "email")}
      {field(
        "password",
        "Account password",
        "password",
        "Password",
        props.forgetPassword ? "new-password" : "current-password",
      )}
    </div>
  );
}
