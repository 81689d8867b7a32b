import { describe, expect, it } from "vitest";
import {
  DEFAULT_EVENTS,
  deliveryLine,
  eventGroups,
  initialAddress,
  toggleEvent,
  toggleGroup,
} from "../../../src/features/integrations/webhooks/logic";

const CATALOG = ["issue.created", "issue.updated", "message.created"];

describe("the event picker", () => {
  it("groups the catalog by the part before the first dot, in catalog order", () => {
    expect(eventGroups([...CATALOG, "issue.deleted", "a.b.c"])).toEqual([
      { name: "issue", events: ["issue.created", "issue.updated", "issue.deleted"] },
      { name: "message", events: ["message.created"] },
      { name: "a", events: ["a.b.c"] },
    ]);
    expect(eventGroups([])).toEqual([]);
  });

  it("selects the rest of a partly selected group, then removes the whole group", () => {
    const issue = ["issue.created", "issue.updated"];
    const once = toggleGroup(["message.created", "issue.created"], issue);
    expect(once).toEqual(["message.created", "issue.created", "issue.updated"]);
    expect(toggleGroup(once, issue)).toEqual(["message.created"]);
    expect(toggleGroup([], issue)).toEqual(issue);
  });

  it("appends a name that is not selected and removes one that is; * is an ordinary name", () => {
    const withAll = toggleEvent(["issue.created"], "*");
    expect(withAll).toEqual(["issue.created", "*"]);
    expect(toggleEvent(withAll, "issue.created")).toEqual(["*"]);
    expect(toggleEvent(toggleEvent(withAll, "*"), "issue.created")).toEqual([]);
  });

  it("starts from the default selection in its order", () => {
    expect(DEFAULT_EVENTS).toEqual([
      "message.created",
      "issue.created",
      "issue.updated",
      "todo.created",
      "todo.updated",
      "review.created",
      "review.responded",
      "attachment.created",
    ]);
  });
});

describe("a delivery's line", () => {
  const delivery = {
    event_type: "issue.created",
    success: true,
    created_at: "2030-01-01T00:00:00.000Z",
  };
  it.each([
    [{ status_code: 200, attempts: 1, duration_ms: 42 }, "200 · 1 attempt · 42ms"],
    [{ status_code: 500, attempts: 3, duration_ms: 1234 }, "500 · 3 attempts · 1234ms"],
    [{ status_code: null, attempts: 3, duration_ms: 5000 }, "— · 3 attempts · 5000ms"],
    [{ status_code: null, attempts: 0, duration_ms: 0 }, "— · 0 attempts · 0ms"],
  ])("%o reads %j", (fields, line) => {
    expect(deliveryLine({ ...delivery, ...fields })).toBe(line);
  });
});

describe("the address field", () => {
  it.each([
    ["https://tovra.example.com", "http://127.0.0.1:5173", "https://tovra.example.com/"],
    ["", "tovra://app", "tovra://app/"],
  ])("starts from the server %j (page %j) as %j", (server, origin, address) => {
    expect(initialAddress(server, origin)).toBe(address);
  });
});
