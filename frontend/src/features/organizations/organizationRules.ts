// Rules of the organization screens: labels, date texts, the list's search,
// filters, sort and pages, tag entry and the form's own check. Free of
// rendering so each rule is tested on its own.

import type { OrganizationDetail, OrganizationSaveInput, OrganizationSummary } from '../../bridge/records';
import { longDate } from '../../lib/dates';
import { clampPage, pageCount as countPages, pageSlice as slicePage } from '../../lib/paging';

export const ORGANIZATION_STATUSES = ['close', 'stable', 'key', 'general', 'inactive'] as const;
export type OrganizationStatus = (typeof ORGANIZATION_STATUSES)[number];

export const organizationStatusLabels: Readonly<Record<OrganizationStatus, string>> = {
  close: '紧密合作',
  stable: '稳定往来',
  key: '重点经营',
  general: '一般联系',
  inactive: '待激活',
};

/** Label of a relationship status; empty for a value outside the table. */
export function statusLabel(status: string): string {
  return Object.hasOwn(organizationStatusLabels, status)
    ? organizationStatusLabels[status as OrganizationStatus]
    : '';
}

export const ORGANIZATION_TYPES = ['建设单位', '设计单位', '投资集团', '行业协会', '专业机构', '合作单位'];
export const ORGANIZATION_INDUSTRIES = ['建筑工程', '工程设计', '城市建设', '专业服务', '消防工程', '其他行业'];

// ---- Dates (all in local time) --------------------------------------------

function parse(dateTime: string | null | undefined): Date | null {
  if (!dateTime) return null;
  const at = new Date(dateTime);
  return Number.isNaN(at.getTime()) ? null : at;
}

/** Days between the local calendar days of a and b (b − a), ignoring the clock. */
function dayDifference(a: Date, b: Date): number {
  const start = Date.UTC(a.getFullYear(), a.getMonth(), a.getDate());
  const end = Date.UTC(b.getFullYear(), b.getMonth(), b.getDate());
  return Math.round((end - start) / 86_400_000);
}

/** Whole calendar days from the date's local day to today's, never below 0; null when empty or unreadable. */
export function calendarDaysSince(dateTime: string | null | undefined, now: Date = new Date()): number | null {
  const at = parse(dateTime);
  return at ? Math.max(0, dayDifference(at, now)) : null;
}

export function relativeActivityText(days: number | null): string {
  if (days === null) return '暂无互动';
  return days === 0 ? '今天' : `${days} 天前`;
}

/** A list row's last activity is stale from this many calendar days on. */
export const STALE_AFTER_DAYS = 26;

export function isStale(days: number | null): boolean {
  return days !== null && days >= STALE_AFTER_DAYS;
}

/**
 * "今天" on today's local day, "{M}月{D}日" on any other, "未记录" when empty.
 * A future day (a task's due date) shows its own date, not "今天".
 */
export function shortDateText(dateTime: string | null | undefined, now: Date = new Date()): string {
  const at = parse(dateTime);
  if (!at) return '未记录';
  if (dayDifference(at, now) === 0) return '今天';
  return `${at.getMonth() + 1}月${at.getDate()}日`;
}

export function longDateText(dateTime: string | null | undefined): string {
  return longDate(dateTime) || '未记录';
}

const two = (n: number) => String(n).padStart(2, '0');

export function dateTimeText(dateTime: string | null | undefined, now: Date = new Date()): string {
  const at = parse(dateTime);
  if (!at) return '未记录';
  return `${shortDateText(dateTime, now)} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

export function healthLabel(score: number): string {
  if (score >= 75) return '良好';
  if (score >= 55) return '稳定';
  return '待经营';
}

/** Width of the health bar in percent, held inside 0–100. */
export function healthPercent(score: number): number {
  return Number.isFinite(score) ? Math.min(100, Math.max(0, score)) : 0;
}

// ---- The list -----------------------------------------------------------------

export interface WorkspaceState {
  search: string;
  industry: string;
  region: string;
  status: string;
  sort: 'desc' | 'asc';
  page: number;
}

export const initialWorkspace: WorkspaceState = {
  search: '',
  industry: 'all',
  region: 'all',
  status: 'all',
  sort: 'desc',
  page: 1,
};

export const PAGE_SIZE = 6;
export const MAX_PAGE_BUTTONS = 6;

function distinctSorted(values: Iterable<string>): string[] {
  // Code-unit order, as the default sort gives.
  return [...new Set([...values].filter((value) => value !== ''))].sort();
}

export function industryOptions(list: ReadonlyArray<OrganizationSummary>): string[] {
  return distinctSorted(list.map((o) => o.industry ?? ''));
}

export function regionOptions(list: ReadonlyArray<OrganizationSummary>): string[] {
  return distinctSorted(list.map((o) => o.region ?? ''));
}

const lower = (text: string) => text.toLocaleLowerCase('zh-CN');

function activityTime(o: OrganizationSummary): number | null {
  return parse(o.lastActivityAt)?.getTime() ?? null;
}

/**
 * The rows the list shows, before paging. An organization without a readable
 * last activity counts as never contacted: last when newest comes first,
 * first when the longest-untouched comes first. Ties keep the service's order.
 */
export function organizationRows(
  list: ReadonlyArray<OrganizationSummary>,
  state: Pick<WorkspaceState, 'search' | 'industry' | 'region' | 'status' | 'sort'>,
): OrganizationSummary[] {
  const key = lower(state.search.trim());
  const rows = list.filter(
    (o) =>
      (key === '' ||
        lower(o.name ?? '').includes(key) ||
        lower(o.industry ?? '').includes(key) ||
        lower(o.region ?? '').includes(key)) &&
      (state.industry === 'all' || o.industry === state.industry) &&
      (state.region === 'all' || o.region === state.region) &&
      (state.status === 'all' || o.relationshipStatus === state.status),
  );
  const direction = state.sort === 'asc' ? 1 : -1;
  const keyed = rows.map((o, index) => ({ o, index, at: activityTime(o) }));
  keyed.sort((a, b) => {
    if (a.at === b.at) return a.index - b.index;
    // Undated sorts as the oldest possible time.
    if (a.at === null) return -direction;
    if (b.at === null) return direction;
    return (a.at - b.at) * direction || a.index - b.index;
  });
  return keyed.map((k) => k.o);
}

export function pageCount(rowCount: number): number {
  return countPages(rowCount, PAGE_SIZE);
}

/** The page actually shown: the chosen one, held to the last page. */
export function shownPage(page: number, rowCount: number): number {
  return clampPage(page, rowCount, PAGE_SIZE);
}

export function pageSlice<T>(rows: ReadonlyArray<T>, page: number): T[] {
  return slicePage(rows, page, PAGE_SIZE);
}

/** Numbers of the page buttons: 1 up to the page count, at most six. */
export function pageButtons(rowCount: number): number[] {
  const count = Math.min(pageCount(rowCount), MAX_PAGE_BUTTONS);
  return Array.from({ length: count }, (_, i) => i + 1);
}

/** Colour index 0–2 of a mark, by its position. */
export function markTone(position: number): number {
  return ((position % 3) + 3) % 3;
}

// ---- The form -------------------------------------------------------------

export interface OrganizationFormValues {
  name: string;
  organizationType: string;
  industry: string;
  region: string;
  relationshipStatus: string;
  tags: string[];
  notes: string;
}

export const NOTES_LIMIT = 500;

export function formValuesOf(organization?: OrganizationDetail | null): OrganizationFormValues {
  if (!organization) {
    return { name: '', organizationType: '', industry: '', region: '', relationshipStatus: 'stable', tags: [], notes: '' };
  }
  return {
    name: organization.name ?? '',
    organizationType: organization.organizationType ?? '',
    industry: organization.industry ?? '',
    region: organization.region ?? '',
    relationshipStatus: organization.relationshipStatus ?? 'stable',
    tags: [...(organization.tags ?? [])],
    notes: organization.notes ?? '',
  };
}

/** The name's error, or null when the form may be sent. */
export function nameError(values: Pick<OrganizationFormValues, 'name'>): string | null {
  return values.name.trim() === '' ? '请输入组织全称' : null;
}

/** The record sent for saving: the name trimmed, everything else as entered. */
export function saveInputOf(values: OrganizationFormValues): OrganizationSaveInput {
  return {
    name: values.name.trim(),
    organizationType: values.organizationType,
    industry: values.industry,
    region: values.region,
    relationshipStatus: values.relationshipStatus as OrganizationSaveInput['relationshipStatus'],
    tags: values.tags,
    notes: values.notes,
  };
}

/** Tags after committing the typed text: added when it is non-blank and new (exact comparison). The input empties in every case. */
export function commitTag(tags: ReadonlyArray<string>, typed: string): string[] {
  const tag = typed.trim();
  if (tag === '' || tags.includes(tag)) return [...tags];
  return [...tags, tag];
}

/** Number of characters (code points) the notes counter shows. */
export function characterCount(text: string): number {
  return Array.from(text).length;
}
