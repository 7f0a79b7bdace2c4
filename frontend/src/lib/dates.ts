// Dates as the interface shows and sends them. Date-times cross every
// boundary as RFC 3339 text; they are shown in local time. `now` is a
// parameter wherever the answer depends on it, so the rules are tested
// without a clock.

const MINUTE_MS = 60_000;
export const DAY_MS = 86_400_000;

function parse(text: string | null | undefined): Date | undefined {
  if (!text) return undefined;
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? undefined : new Date(ms);
}

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** "2026年3月5日" in local time; the text itself when it is not a date; "" when empty. */
export function longDate(text: string | null | undefined): string {
  if (!text) return '';
  const date = parse(text);
  if (!date) return text;
  return `${date.getFullYear()}年${date.getMonth() + 1}月${date.getDate()}日`;
}

/** "{days} 天前". */
export function daysAgoText(days: number): string {
  return `${days} 天前`;
}

/** True when both are the same local calendar day. */
export function sameLocalDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/**
 * When a request was made: "今天 09:05" on today's local date, else
 * "3月5日 09:05"; "时间未知" when the text is not a date.
 */
export function requestTimeText(text: string | null | undefined, now: Date = new Date()): string {
  const date = parse(text);
  if (!date) return '时间未知';
  const day = sameLocalDay(date, now) ? '今天' : `${date.getMonth() + 1}月${date.getDate()}日`;
  return `${day} ${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
}

/**
 * How long a request has waited: "刚刚提交" for an unreadable or future
 * time; else whole minutes (at least 1) below an hour, whole hours below a
 * day, whole days after that.
 */
export function waitingTimeText(text: string | null | undefined, now: number = Date.now()): string {
  const elapsed = now - Date.parse(text ?? '');
  if (Number.isNaN(elapsed) || elapsed < 0) return '刚刚提交';
  const minutes = Math.floor(elapsed / MINUTE_MS);
  if (minutes < 60) return `等待 ${Math.max(1, minutes)} 分钟`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `等待 ${hours} 小时`;
  return `等待 ${Math.floor(hours / 24)} 天`;
}

/**
 * A local date-and-time text ("YYYY-MM-DDTHH:MM", the value of a
 * datetime-local input, or a date "YYYY-MM-DD" taken at local midnight) as
 * RFC 3339 UTC text with milliseconds; "" when it is not a date.
 */
export function localToUtc(text: string): string {
  const value = /^\d{4}-\d{2}-\d{2}$/.test(text) ? `${text}T00:00` : text;
  // Date-time forms without an offset are local time in ECMAScript.
  const parts = /^(\d{4})-(\d{2})-(\d{2})T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?$/.exec(value);
  if (!parts) return '';
  const date = new Date(value);
  // A day past the month's end (2026-02-30) would roll over; it is no date.
  if (Number.isNaN(date.getTime()) || date.getDate() !== Number(parts[3]) || date.getMonth() + 1 !== Number(parts[2])) {
    return '';
  }
  return date.toISOString();
}

/** RFC 3339 UTC text with milliseconds of `now` plus `ms`. */
export function utcAfter(ms: number, now: number = Date.now()): string {
  return new Date(now + ms).toISOString();
}
