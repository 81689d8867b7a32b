// Accounts: registration, sign-in and out, the session, passwords and the profile.
import { type Ctx, nonEmpty, optColor, optText, type Routes, text } from "../context";
import { badRequest, HttpError } from "../http";
import { hashPassword, newToken, tokenDigest, verifyPassword } from "../secrets";
import { newId, type StoredUser } from "../state";
import type { Store } from "../store";
import { createWorkspaceFor } from "./workspaces";

const EMAIL = /^[^\s@]+@[^\s@]+$/;
const RESET_LIFETIME_MS = 60 * 60 * 1000;

/** Starts a session for the user and returns its bearer token (kept only as a digest). */
export function startSession(store: Store, user: StoredUser): string {
  const token = newToken();
  store.state.sessions.push({
    token_digest: tokenDigest(token),
    user_id: user.id,
    created_at: store.now(),
  });
  store.changed();
  return token;
}

function signedIn(store: Store, user: StoredUser, token: string) {
  return { token, user: store.publicUser(user), workspaces: store.workspacesOf(user.id) };
}

function password(body: Record<string, unknown>, key: string): string {
  const value = text(body, key);
  if (value === "") throw badRequest(`${key} must not be empty`);
  return value;
}

export async function createUser(
  store: Store,
  input: { name: string; email: string; password: string },
): Promise<StoredUser> {
  const email = input.email.trim();
  if (!EMAIL.test(email)) throw badRequest("Enter a valid email address");
  if (store.userByEmail(email))
    throw new HttpError(409, "An account with that email already exists");
  const user: StoredUser = {
    id: newId(),
    email,
    name: input.name.trim(),
    avatar_url: null,
    created_at: store.now(),
    password_hash: await hashPassword(input.password),
  };
  // The hash took a while: another request may have taken the address meanwhile.
  if (store.userByEmail(email))
    throw new HttpError(409, "An account with that email already exists");
  store.state.users.push(user);
  store.changed();
  return user;
}

async function register(ctx: Ctx) {
  const body = await ctx.json();
  const user = await createUser(ctx.store, {
    name: nonEmpty(body, "name"),
    email: text(body, "email"),
    password: password(body, "password"),
  });
  createWorkspaceFor(ctx.store, user, `${user.name}'s workspace`);
  return signedIn(ctx.store, user, startSession(ctx.store, user));
}

async function login(ctx: Ctx) {
  const body = await ctx.json();
  const email = optText(body, "email") ?? "";
  const given = optText(body, "password") ?? "";
  const user = ctx.store.userByEmail(email);
  const ok = user ? await verifyPassword(given, user.password_hash) : false;
  if (!user || !ok) throw new HttpError(401, "Invalid email or password");
  return signedIn(ctx.store, user, startSession(ctx.store, user));
}

function logout(ctx: Ctx) {
  const { state } = ctx.store;
  state.sessions = state.sessions.filter((s) => s.token_digest !== ctx.tokenDigest);
  ctx.store.events.endSession(ctx.tokenDigest);
  ctx.store.changed();
}

function session(ctx: Ctx) {
  return { user: ctx.store.publicUser(ctx.user), workspaces: ctx.store.workspacesOf(ctx.user.id) };
}

/** Where reset links go instead of mail. */
export type ResetMailer = (email: string, link: string) => void;

export const printResetLink: ResetMailer = (email, link) => {
  console.log(`password reset for ${email}: ${link}`);
};

/**
 * Reset links point at the configured public address, else at the listener's own: never at the
 * request's Host header, which whoever asks for the reset chooses.
 */
function forgotPassword(mailer: ResetMailer, linkBase: () => string) {
  return async (ctx: Ctx) => {
    const body = await ctx.json();
    const user = ctx.store.userByEmail(optText(body, "email") ?? "");
    // The answer is the same whether or not the account exists.
    if (!user) return;
    const token = newToken();
    const expires = new Date(ctx.store.nowMs() + RESET_LIFETIME_MS).toISOString();
    ctx.store.state.reset_tokens.push({
      token_digest: tokenDigest(token),
      user_id: user.id,
      expires_at: expires,
    });
    ctx.store.changed();
    mailer(user.email, `${linkBase()}/reset?token=${encodeURIComponent(token)}`);
  };
}

async function resetPassword(ctx: Ctx) {
  const body = await ctx.json();
  const digest = tokenDigest(optText(body, "token") ?? "");
  const next = password(body, "password");
  const { state } = ctx.store;
  const now = ctx.store.now();
  const entry = state.reset_tokens.find((t) => t.token_digest === digest && t.expires_at > now);
  const user = entry && ctx.store.user(entry.user_id);
  if (!entry || !user) throw badRequest("This reset link is invalid or has expired");
  user.password_hash = await hashPassword(next);
  // Single use: this link and every other open link of the account stop working.
  state.reset_tokens = state.reset_tokens.filter(
    (t) => t.user_id !== user.id && t.expires_at > now,
  );
  ctx.store.changed();
}

async function changePassword(ctx: Ctx) {
  const body = await ctx.json();
  const current = optText(body, "current_password") ?? "";
  const next = password(body, "new_password");
  if (!(await verifyPassword(current, ctx.user.password_hash))) {
    throw new HttpError(401, "Current password is incorrect");
  }
  ctx.user.password_hash = await hashPassword(next);
  ctx.store.changed();
}

async function updateMe(ctx: Ctx) {
  const body = await ctx.json();
  const name = optText(body, "name");
  const color = optColor(body, "name_color");
  if (name !== undefined) {
    if (name.trim() === "") throw badRequest("name must not be empty");
    ctx.user.name = name.trim();
  }
  if (color !== undefined) {
    if (color === "") delete ctx.user.name_color;
    else ctx.user.name_color = color;
  }
  ctx.store.changed();
  return ctx.store.publicUser(ctx.user);
}

export function accountRoutes(mailer: ResetMailer, linkBase: () => string): Routes {
  return {
    register: { run: register, public: true },
    login: { run: login, public: true },
    logout: { run: logout },
    session: { run: session },
    forgotPassword: { run: forgotPassword(mailer, linkBase), public: true },
    resetPassword: { run: resetPassword, public: true },
    changePassword: { run: changePassword },
    updateMe: { run: updateMe },
  };
}
