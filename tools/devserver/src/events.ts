// The realtime stream: one Server-Sent Events answer per open page, fed with the events of the
// workspaces its user belongs to.
import type { ServerResponse } from "node:http";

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

  open(res: ServerResponse, userId: string, tokenDigest: string): void {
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
    // The answer closes when the page goes away or the connection breaks.
    res.once("close", () => this.listeners.delete(listener));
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
