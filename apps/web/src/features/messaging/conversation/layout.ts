// How a list of messages is laid out: times in the chosen clock, day dividers, and which rows
// follow up on the row before them.
import { type ClockFormat, clockFormat, formatClock } from "../../../core/prefs";
import type { Message } from "../../../core/records";
import { today } from "../../../core/today";

/** Messages by one author closer together than this form one group. */
export const GROUP_WINDOW_MS = 300_000;

const longDay = new Intl.DateTimeFormat(undefined, {
  weekday: "long",
  month: "long",
  day: "numeric",
});
const fullDate = new Intl.DateTimeFormat(undefined, { dateStyle: "full", timeStyle: "medium" });

function sameDate(a: Date, b: Date): boolean {
  return (
    a.getFullYear() === b.getFullYear() &&
    a.getMonth() === b.getMonth() &&
    a.getDate() === b.getDate()
  );
}

function validDate(time: string | Date): Date | undefined {
  const date = typeof time === "string" ? new Date(time) : time;
  return Number.isNaN(date.getTime()) ? undefined : date;
}

/** "Today", "Yesterday", or the weekday, month and day number; empty for an unreadable time. */
export function dayLabel(time: string | Date, now: Date = today()): string {
  const date = validDate(time);
  if (!date) return "";
  if (sameDate(date, now)) return "Today";
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (sameDate(date, yesterday)) return "Yesterday";
  return longDay.format(date);
}

/** Hours and minutes in the clock preference. */
export function shortTime(time: string | Date, format: ClockFormat = clockFormat()): string {
  const date = validDate(time);
  return date ? formatClock(date, format) : "";
}

/** "Today at 14:05", "Monday, March 4 at 9:30 AM". */
export function longTime(
  time: string | Date,
  now: Date = today(),
  format: ClockFormat = clockFormat(),
): string {
  const date = validDate(time);
  return date ? `${dayLabel(date, now)} at ${formatClock(date, format)}` : "";
}

/** The tooltip of a time: the full date and time as the locale writes them. */
export function fullTime(time: string | Date): string {
  const date = validDate(time);
  return date ? fullDate.format(date) : "";
}

export interface RowLayout {
  /** The day label of a divider before the row, or null when the row needs none. */
  divider: string | null;
  /** A follow-up row: no avatar and no header of its own. */
  grouped: boolean;
}

/** One layout per message, in list order. */
export function layoutRows(messages: readonly Message[], now: Date = today()): RowLayout[] {
  const out: RowLayout[] = [];
  let prev: Message | undefined;
  let prevDay = "";
  let prevMs = Number.NaN;
  for (const m of messages) {
    const day = dayLabel(m.created_at, now);
    const ms = new Date(m.created_at).getTime();
    const sameDay = prev !== undefined && day === prevDay;
    const grouped =
      prev !== undefined &&
      sameDay &&
      prev.author.id === m.author.id &&
      prev.author.kind === m.author.kind &&
      !m.parent &&
      ms - prevMs < GROUP_WINDOW_MS;
    out.push({ divider: sameDay ? null : day, grouped });
    prev = m;
    prevDay = day;
    prevMs = ms;
  }
  return out;
}
