import { describe, expect, it } from "vitest";
import type { Message } from "../../../../src/core/records";
import {
  dayLabel,
  layoutRows,
  longTime,
  shortTime,
} from "../../../../src/features/messaging/conversation/layout";
import { ada, adaBot, at, bob, msg } from "./fixtures";

const now = new Date(2024, 4, 10, 15, 0);

describe("layoutRows", () => {
  type Case = [name: string, second: Partial<Message>, grouped: boolean, divider: boolean];
  const first = () => msg({ author: ada, created_at: at(10, 10, 0) });
  const cases: Case[] = [
    ["same author 4 minutes later", { created_at: at(10, 10, 4) }, true, false],
    ["same author 4:59 later", { created_at: at(10, 10, 4, 59) }, true, false],
    ["same author exactly 5 minutes later", { created_at: at(10, 10, 5) }, false, false],
    ["another author 1 minute later", { author: bob, created_at: at(10, 10, 1) }, false, false],
    [
      "a reply 1 minute later",
      {
        created_at: at(10, 10, 1),
        parent: { id: "x", author: "Bob", preview: "hi", deleted: false },
      },
      false,
      false,
    ],
    [
      "an agent with the same name and id",
      { author: adaBot, created_at: at(10, 10, 1) },
      false,
      false,
    ],
  ];

  it.each(cases)("%s", (_name, second, grouped, divider) => {
    const rows = layoutRows([first(), msg({ author: ada, ...second })], now);
    expect(rows[0]).toEqual({ divider: "Today", grouped: false });
    expect(rows[1]?.grouped).toBe(grouped);
    expect(rows[1]?.divider !== null).toBe(divider);
  });

  it("starts a new day with a divider and a first row, even one minute after midnight", () => {
    const rows = layoutRows(
      [
        msg({ author: ada, created_at: at(9, 23, 59) }),
        msg({ author: ada, created_at: at(10, 0, 1) }),
        msg({ author: ada, created_at: at(10, 0, 2) }),
      ],
      now,
    );
    expect(rows).toEqual([
      { divider: "Yesterday", grouped: false },
      { divider: "Today", grouped: false },
      { divider: null, grouped: true },
    ]);
  });

  it("gives the first message a divider and nothing else for an empty list", () => {
    expect(layoutRows([], now)).toEqual([]);
    expect(layoutRows([msg({ created_at: at(10, 9, 0) })], now)).toEqual([
      { divider: "Today", grouped: false },
    ]);
  });
});

describe("times", () => {
  it("labels today, yesterday, and older days by weekday, month and day without the year", () => {
    expect(dayLabel(at(10, 0, 0), now)).toBe("Today");
    expect(dayLabel(at(9, 23, 59), now)).toBe("Yesterday");
    const older = dayLabel(at(6, 12, 0), now);
    expect(older).toBe(
      new Date(2024, 4, 6).toLocaleDateString(undefined, {
        weekday: "long",
        month: "long",
        day: "numeric",
      }),
    );
    expect(older).not.toContain("2024");
    expect(dayLabel("not a time", now)).toBe("");
  });

  it("writes hours and minutes in the clock preference", () => {
    const t = at(10, 14, 5);
    expect(shortTime(t, "24")).toMatch(/^14[:.]05$/);
    expect(shortTime(t, "12")).toMatch(/^0?2[:.]05\s?PM$/i);
    expect(longTime(t, now, "24")).toMatch(/^Today at 14[:.]05$/);
  });
});
