// Date texts of the project screens. Every date is shown in local time with
// zero-padded fields; `now` is a parameter so the texts are testable.

const MINUTE_MS = 60 * 1000;
const DAY_MS = 24 * 60 * MINUTE_MS;

function pad(value: number): string {
  return String(value).padStart(2, '0');
}

/** The instant of an RFC 3339 text, or undefined for an empty or unreadable one. */
export function parseInstant(text: string | null | undefined): Date | undefined {
  if (!text) return undefined;
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? undefined : new Date(ms);
}

function dayText(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

function monthDayText(date: Date): string {
  return `${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

function monthDayTimeText(date: Date): string {
  return `${monthDayText(date)} ${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** YYYY-MM-DD, "--" when empty or unreadable. */
export function formatDay(text: string | null | undefined): string {
  const date = parseInstant(text);
  return date ? dayText(date) : '--';
}

/** MM-DD, "--" when empty or unreadable. */
export function formatMonthDay(text: string | null | undefined): string {
  const date = parseInstant(text);
  return date ? monthDayText(date) : '--';
}

/** MM-DD HH:mm (24-hour), "--" when empty or unreadable. */
export function formatMonthDayTime(text: string | null | undefined): string {
  const date = parseInstant(text);
  return date ? monthDayTimeText(date) : '--';
}

/** MM-DD HH:mm, "暂无计划时间" when no time is planned. */
export function formatPlannedTime(text: string | null | undefined): string {
  const date = parseInstant(text);
  return date ? monthDayTimeText(date) : '暂无计划时间';
}

function sameLocalDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/**
 * The "下一步" cell of the project list. A project at risk whose next action
 * lies at least one whole day in the past shows how overdue it is; otherwise
 * a next action on today's local day shows "今天", any other the date.
 */
export function formatNextActionCell(text: string | null | undefined, status: string, now: Date = new Date()): string {
  const date = parseInstant(text);
  if (!date) return '--';
  const days = Math.floor((now.getTime() - date.getTime()) / DAY_MS);
  if (status === 'risk' && days > 0) return `已逾期 ${days} 天`;
  if (sameLocalDay(date, now)) return '今天';
  return monthDayText(date);
}

/** How long ago a project last changed. */
export function formatUpdatedAgo(text: string | null | undefined, now: Date = new Date()): string {
  const date = parseInstant(text);
  if (!date) return '暂无更新';
  const minutes = Math.max(0, Math.floor((now.getTime() - date.getTime()) / MINUTE_MS));
  if (minutes < 1) return '刚刚更新';
  if (minutes < 60) return `最近更新 ${minutes} 分钟前`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `最近更新 ${hours} 小时前`;
  return `最近更新 ${Math.floor(hours / 24)} 天前`;
}
