// Rules of the follow-up screen, free of rendering: buckets by local calendar
// day, counts, owner lists, filtering and ordering, the week strip, overdue
// and recent panels, and the contact picker search. Every function takes the
// reference time `now` (ms) explicitly so the screen decides when the clock
// moves (at load and at each silent refresh).

import type { PersonCard } from '../../bridge/helpers';
import type { FollowUpTask } from '../../bridge/records';
import { DAY_MS } from '../../lib/dates';


export type Bucket = 'today' | 'overdue' | 'future' | 'completed';
export type SortDirection = 'asc' | 'desc';
export const ALL_OWNERS = 'all';

export const BUCKETS: ReadonlyArray<{ bucket: Bucket; label: string; heading: string }> = [
  { bucket: 'today', label: '今日', heading: '今日待跟进' },
  { bucket: 'overdue', label: '已逾期', heading: '逾期待跟进' },
  { bucket: 'future', label: '未来计划', heading: '未来计划' },
  { bucket: 'completed', label: '已完成', heading: '已完成跟进' },
];

/** Parsed time in ms, or NaN for empty or unreadable text. */
export function timeOf(text: string | null | undefined): number {
  return text ? Date.parse(text) : Number.NaN;
}

/** Local midnight (ms) of the calendar day that holds `time`. */
export function localDay(time: number): number {
  const d = new Date(time);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

/**
 * Bucket of a task: completed by status; otherwise the local day of its due
 * time against today's (a pending task due earlier today is still today's).
 */
export function taskBucket(task: Pick<FollowUpTask, 'status' | 'dueAt'>, now: number): Bucket {
  if (task.status === 'completed') return 'completed';
  const due = localDay(timeOf(task.dueAt));
  const today = localDay(now);
  if (due < today) return 'overdue';
  if (due > today) return 'future';
  return 'today';
}

/** Tasks per bucket over the whole list; filters never change these. */
export function bucketCounts(tasks: readonly FollowUpTask[], now: number): Record<Bucket, number> {
  const counts: Record<Bucket, number> = { today: 0, overdue: 0, future: 0, completed: 0 };
  for (const task of tasks) counts[taskBucket(task, now)] += 1;
  return counts;
}

/** Whole local days a due time lies behind today, rounded, at least 1. */
export function overdueDays(dueAt: string, now: number): number {
  const days = Math.round((localDay(now) - localDay(timeOf(dueAt))) / DAY_MS);
  return Number.isFinite(days) ? Math.max(1, days) : 1;
}

/** Local days since the last contact, rounded down; undefined when none or unreadable. */
export function daysWithoutContact(lastContactAt: string, now: number): number | undefined {
  const then = timeOf(lastContactAt);
  if (Number.isNaN(then)) return undefined;
  return Math.max(0, Math.floor((localDay(now) - localDay(then)) / DAY_MS));
}

/** Distinct non-empty owner names, ordered by UTF-16 code units. */
export function ownerList(tasks: readonly FollowUpTask[]): string[] {
  const names = new Set<string>();
  for (const task of tasks) if (task.ownerName) names.add(task.ownerName);
  // The default comparison of Array#sort is by code units, not by locale.
  return [...names].sort();
}

/** Owners a drawer offers: the owner list, or "我" alone when it is empty. */
export function ownerChoices(owners: readonly string[]): string[] {
  return owners.length > 0 ? [...owners] : ['我'];
}

export function lowerZh(text: string): string {
  return text.toLocaleLowerCase('zh-CN');
}

export interface TaskFilter {
  tab: Bucket;
  owner: string;
  search: string;
  sort: SortDirection;
}

/**
 * Tasks of the active tab that pass the owner filter and the search (name,
 * company or title, zh-CN lowered), by due time; equal times keep the
 * service's order.
 */
export function visibleTasks(tasks: readonly FollowUpTask[], filter: TaskFilter, now: number): FollowUpTask[] {
  const needle = lowerZh(filter.search.trim());
  const picked = tasks.filter((task) => {
    if (taskBucket(task, now) !== filter.tab) return false;
    if (filter.owner !== ALL_OWNERS && task.ownerName !== filter.owner) return false;
    if (!needle) return true;
    return [task.personName, task.personCompany, task.title].some((field) => lowerZh(field ?? '').includes(needle));
  });
  const sign = filter.sort === 'desc' ? -1 : 1;
  const key = (task: FollowUpTask) => {
    const time = timeOf(task.dueAt);
    // Unreadable times sort after every readable one in either direction.
    return Number.isNaN(time) ? sign * Number.MAX_VALUE : time;
  };
  // Array#sort is stable, which keeps the service's order for equal times.
  return picked.sort((a, b) => sign * (key(a) - key(b)));
}

/** Completed tasks, newest completion first. */
export function recentlyCompleted(tasks: readonly FollowUpTask[]): FollowUpTask[] {
  const key = (task: FollowUpTask) => {
    const time = timeOf(task.completedAt);
    return Number.isNaN(time) ? -Number.MAX_VALUE : time;
  };
  return tasks.filter((task) => task.status === 'completed').sort((a, b) => key(b) - key(a));
}

/** Pending tasks due before today's local midnight, in the service's order, at most three. */
export function overdueReminders(tasks: readonly FollowUpTask[], now: number): FollowUpTask[] {
  const today = localDay(now);
  const out: FollowUpTask[] = [];
  for (const task of tasks) {
    if (out.length === 3) break;
    if (task.status === 'pending' && timeOf(task.dueAt) < today) out.push(task);
  }
  return out;
}

const WEEKDAY_LABELS = ['一', '二', '三', '四', '五', '六', '日'];

export interface WeekDay {
  /** Local midnight of the day. */
  day: number;
  label: string;
  dayOfMonth: number;
  month: number;
  isToday: boolean;
  count: number;
}

/**
 * Monday to Sunday around `now`, with the pending tasks due on each day.
 * Monday is today's local midnight minus the weekday index (Monday 0).
 */
export function weekSchedule(tasks: readonly FollowUpTask[], now: number): { days: WeekDay[]; total: number } {
  const today = localDay(now);
  const index = (new Date(today).getDay() + 6) % 7;
  const monday = today - index * DAY_MS;
  const days: WeekDay[] = WEEKDAY_LABELS.map((label, i) => {
    // A whole number of 24-hour days from Monday; localDay() re-anchors a
    // cell to its midnight should a daylight-saving change fall in the week.
    const day = localDay(monday + i * DAY_MS + DAY_MS / 2);
    const date = new Date(day);
    return { day, label, dayOfMonth: date.getDate(), month: date.getMonth() + 1, isToday: day === today, count: 0 };
  });
  const byDay = new Map(days.map((d) => [d.day, d]));
  let total = 0;
  for (const task of tasks) {
    if (task.status !== 'pending') continue;
    const cell = byDay.get(localDay(timeOf(task.dueAt)));
    if (cell) {
      cell.count += 1;
      total += 1;
    }
  }
  return { days, total };
}

// The formats are made on first use, not while the interface starts.
let timeOfDay: Intl.DateTimeFormat | undefined;
let monthDayTime: Intl.DateTimeFormat | undefined;
const TIME_OF_DAY = {
  format: (time: number) =>
    (timeOfDay ??= new Intl.DateTimeFormat('zh-CN', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' })).format(
      time,
    ),
};
const MONTH_DAY_TIME = {
  format: (time: number) =>
    (monthDayTime ??= new Intl.DateTimeFormat('zh-CN', {
      month: 'numeric',
      day: 'numeric',
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
    })).format(time),
};

/** "HH:MM" of a time, 24-hour; empty when unreadable. */
export function timeOfDayText(text: string): string {
  const time = timeOf(text);
  return Number.isNaN(time) ? '' : TIME_OF_DAY.format(time);
}

/** Due chip of a task row: overdue days, else the time of day. */
export function dueChipText(task: FollowUpTask, now: number): string {
  return taskBucket(task, now) === 'overdue' ? `逾期 ${overdueDays(task.dueAt, now)} 天` : timeOfDayText(task.dueAt);
}

/**
 * Due chip of the completion drawer's summary: overdue days, "今日 HH:MM" for
 * today; a task of another day (future or completed) shows its date as well.
 */
export function summaryChipText(task: FollowUpTask, now: number): string {
  const bucket = taskBucket(task, now);
  if (bucket === 'overdue') return `逾期 ${overdueDays(task.dueAt, now)} 天`;
  if (bucket === 'today') return `今日 ${timeOfDayText(task.dueAt)}`;
  const time = timeOf(task.dueAt);
  if (Number.isNaN(time)) return '';
  const date = new Date(time);
  return `${date.getMonth() + 1}月${date.getDate()}日 ${timeOfDayText(task.dueAt)}`;
}

/** Completion time for the recent panel, or "完成时间未记录". */
export function completedAtText(completedAt: string): string {
  const time = timeOf(completedAt);
  return Number.isNaN(time) ? '完成时间未记录' : MONTH_DAY_TIME.format(time);
}

/** Text under a row's action: days without contact, or none recorded. */
export function contactAgeText(lastContactAt: string, now: number): string {
  const days = daysWithoutContact(lastContactAt, now);
  return days === undefined ? '暂无联系记录' : `${days} 天未联系`;
}

/** Start of a new plan: three calendar days after `openedAt`, at 10:00 local time. */
export function defaultPlanTime(openedAt: number): Date {
  const d = new Date(openedAt);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 3, 10, 0);
}

// ---- Contact picker -------------------------------------------------------

export interface PickerEntry {
  card: PersonCard;
  /** Lowered name, company, role and each tag, computed once per list. */
  keys: string[];
}

export function pickerEntries(cards: readonly PersonCard[]): PickerEntry[] {
  return cards.map((card) => ({
    card,
    keys: [card.name, card.company, card.role, ...(card.tags ?? [])].map((field) => lowerZh(field ?? '')),
  }));
}

/** The first `limit` entries whose name, company, role or a tag holds the trimmed, lowered search. */
export function matchPicker(entries: readonly PickerEntry[], search: string, limit = 5): PersonCard[] {
  const needle = lowerZh(search.trim());
  const out: PersonCard[] = [];
  for (const entry of entries) {
    if (out.length >= limit) break;
    if (!needle || entry.keys.some((key) => key.includes(needle))) out.push(entry.card);
  }
  return out;
}
