// Who is signed in, and in which workspaces. Every screen reads it through `useSession`; only the
// members below change it.

import { type Accessor, createContext, createSignal, type JSX, useContext } from "solid-js";
import { stripTrailingSlashes } from "../address";
import { api } from "../api/facade";
import type { User, Workspace } from "../records";
import * as record from "../session";
import { clientFor } from "./server-client";

export interface SessionValue {
  user: User;
  workspaces: Workspace[];
  /** Present on the answer of a sign-in or registration. */
  token?: string;
}

export interface Credentials {
  email: string;
  password: string;
}

export interface RegistrationDetails extends Credentials {
  name: string;
}

export interface SessionContextValue {
  session: Accessor<SessionValue | null>;
  user: () => User | undefined;
  workspaces: () => Workspace[];
  loading: Accessor<boolean>;
  login(credentials: Credentials, serverAddress?: string): Promise<void>;
  register(details: RegistrationDetails, serverAddress?: string): Promise<void>;
  enterLocal(): Promise<void>;
  adoptToken(serverAddress: string, token: string): Promise<void>;
  logout(): Promise<void>;
  refresh(): Promise<void>;
}

const SessionContext = createContext<SessionContextValue>();

export function SessionProvider(props: { children?: JSX.Element }) {
  const [session, setSession] = createSignal<SessionValue | null>(null);
  const [loading, setLoading] = createSignal(true);
  // Every change of the session bumps this, so that a check answered late cannot undo a
  // sign-in or sign-out made while it ran.
  let generation = 0;

  function settle(value: SessionValue | null) {
    generation++;
    setSession(value);
  }

  async function check(): Promise<void> {
    const mine = ++generation;
    let value: SessionValue | null;
    try {
      const answer = await api.session();
      value = answer?.user ? { user: answer.user, workspaces: answer.workspaces ?? [] } : null;
    } catch {
      value = null;
    }
    if (mine === generation) setSession(value);
  }

  // Make the connection current, and remember it (here and in the desktop shell) when it names
  // a server address.
  function adopt(address: string, token: string) {
    record.connect(address, token);
    if (address) {
      record.rememberConnection(address, token);
      void record.writeDesktopChoice(address, false);
    }
  }

  async function signIn(
    call: "login" | "register",
    body: Credentials | RegistrationDetails,
    serverAddress?: string,
  ) {
    const address =
      serverAddress !== undefined ? stripTrailingSlashes(serverAddress) : record.serverUrl();
    const client = clientFor(address);
    const answer =
      call === "login"
        ? await client.login(body as Credentials)
        : await client.register(body as RegistrationDetails);
    adopt(address, answer.token ?? "");
    settle(answer as SessionValue);
  }

  const value: SessionContextValue = {
    session,
    user: () => session()?.user ?? undefined,
    workspaces: () => session()?.workspaces ?? [],
    loading,
    login: (credentials, serverAddress) => signIn("login", credentials, serverAddress),
    register: (details, serverAddress) => signIn("register", details, serverAddress),
    async enterLocal() {
      record.enterLocal();
      void record.writeDesktopChoice("", true);
      await check();
    },
    async adoptToken(serverAddress, token) {
      adopt(stripTrailingSlashes(serverAddress), token);
      await check();
    },
    async logout() {
      try {
        await api.logout();
      } finally {
        record.disconnect();
        settle(null);
      }
    },
    refresh: check,
  };

  // The first check starts as the provider is created, at page start.
  void check().finally(() => setLoading(false));

  return <SessionContext.Provider value={value}>{props.children}</SessionContext.Provider>;
}

export function useSession(): SessionContextValue {
  const ctx = useContext(SessionContext);
  if (!ctx) throw new Error("useSession must be used within <SessionProvider>");
  return ctx;
}
