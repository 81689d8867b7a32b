// The realtime stream: one Server-Sent Events answer per open page, fed with the events of the
// workspaces its user belongs to.
import type { IncomingMessage, ServerResponse } from "node:http";

export interface TovraEvent {
  type: string;
  project_id: string;
  data: Record<string, unknown>;
}

/** An event, or a function that builds it for one reader (reactions carry `mine`). */
export type EventFor = TovraEvent | ((userId: string) => TovraEvent);

interface Listener {
  userId: string;
  tokenDigest: string;
  res: ServerResponse;
}

export class EventHub {
  private readonly listeners = new Set<Listener>();
  private readonly timer: NodeJS.Timeout;

  constructor(
    /** Whether the user is (still) a member of the workspace; checked at every delivery. */
    private readonly isMember: (workspaceId: string, userId: string) => boolean,
    keepAliveMs: number,
  ) {
    this.timer = setInterval(() => this.broadcast(": keep-alive\n\n"), keepAliveMs);
    this.timer.unref();
  }

  open(req: IncomingMessage, res: ServerResponse, userId: string, tokenDigest: string): void {
    res.writeHead(200, {
      "Content-Type": "text/event-stream; charset=utf-8",
      "Cache-Control": "no-store",
      Connection: "keep-alive",
      "X-Accel-Buffering": "no",
    });
    // A first comment puts the head on the wire at once, so the page sees the stream open.
    res.write(": connected\n\n");
    const listener: Listener = { userId, tokenDigest, res };
    this.listeners.add(listener);
    const drop = () => this.listeners.delete(listener);
    req.once("close", drop);
    res.once("close", drop);
  }

  publish(workspaceId: string, event: EventFor): void {
    for (const listener of this.listeners) {
      if (!this.isMember(workspaceId, listener.userId)) continue;
      const value = typeof event === "function" ? event(listener.userId) : event;
      listener.res.write(`data: ${JSON.stringify(value)}\n\n`);
    }
  }

  /** Ends the streams opened with a token that is no longer valid (sign-out). */
  endSession(tokenDigest: string): void {
    for (const listener of this.listeners) {
      if (listener.tokenDigest === tokenDigest) {
        this.listeners.delete(listener);
        listener.res.end();
      }
    }
  }

  get size(): number {
    return this.listeners.size;
  }

  close(): void {
    clearInterval(this.timer);
    for (const listener of this.listeners) listener.res.end();
    this.listeners.clear();
  }

  private broadcast(text: string): void {
    for (const listener of this.listeners) listener.res.write(text);
  }
}
