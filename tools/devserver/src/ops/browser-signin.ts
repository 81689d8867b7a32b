// Browser sign-in: the desktop asks for a code, a signed-in person approves it on /connect, and
// the desktop's poll then collects a token. A code is approved once, is collected once and lives
// ten minutes. Codes are kept in memory only: a restart simply expires them.
import { randomBytes } from "node:crypto";
import type { Ctx, Routes } from "../context";
import { badRequest, HttpError, notFound } from "../http";
import { startSession } from "./accounts";

export const CODE_LIFETIME_MS = 10 * 60 * 1000;

interface Pending {
  started_ms: number;
  /** The person who approved it; the poll then signs the desktop in as them. */
  approved_by?: string;
  collected: boolean;
}

export function browserSignInRoutes(): Routes {
  const codes = new Map<string, Pending>();

  function live(ctx: Ctx, code: string): Pending {
    const now = ctx.store.nowMs();
    for (const [key, entry] of codes) {
      if (now - entry.started_ms >= CODE_LIFETIME_MS) codes.delete(key);
    }
    const entry = codes.get(code);
    if (!entry) throw notFound();
    return entry;
  }

  return {
    browserAuthStart: {
      public: true,
      run: (ctx) => {
        const code = randomBytes(24).toString("base64url");
        codes.set(code, { started_ms: ctx.store.nowMs(), collected: false });
        return { code };
      },
    },
    browserAuthApprove: {
      run: async (ctx) => {
        const code = (await ctx.json()).code;
        if (typeof code !== "string" || code === "") throw badRequest("code is required");
        const entry = live(ctx, code);
        if (entry.approved_by) throw new HttpError(409, "This code was already used");
        entry.approved_by = ctx.user.id;
      },
    },
    browserAuthPoll: {
      public: true,
      run: (ctx) => {
        const code = ctx.query.get("code") ?? "";
        if (code === "") throw badRequest("code is required");
        const entry = live(ctx, code);
        if (!entry.approved_by) return { status: "pending" };
        if (entry.collected) throw new HttpError(409, "This code was already used");
        const user = ctx.store.user(entry.approved_by);
        if (!user) throw notFound();
        entry.collected = true;
        return { status: "approved", token: startSession(ctx.store, user) };
      },
    },
  };
}
