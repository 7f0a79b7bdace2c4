// Rules of the people screens, kept apart from rendering: the directory's
// filter, sort and paging, the options of its selects, the texts of a row
// and of the detail page, and the record the create form sends.

import { daysAgoText } from '../../lib/dates';
import { pageButtons, pageCount, clampPage, pageSlice, type PageButton } from '../../lib/paging';
import { personPickerText, splitTags } from '../../lib/text';
import type { PersonCard } from '../../bridge/helpers';
import type { CreatePersonInput, Person } from '../../bridge/records';

export { splitTags };

export const PAGE_SIZE = 8;
/** A row is marked overdue from this many days without contact. */
export const OVERDUE_MARK_DAYS = 32;
/** The contact-time filter's boundary: "30天内" is at most, "超过30天" more than this. */
export const RECENT_DAYS = 30;

export type ContactFilter = 'all' | 'recent' | 'overdue';
export type DirectorySort = 'recent' | 'oldest';

export interface DirectoryFilters {
  search: string;
  organization: string;
  tag: string;
  contact: ContactFilter;
}

export const INITIAL_FILTERS: DirectoryFilters = { search: '', organization: 'all', tag: 'all', contact: 'all' };

export const CONTACT_FILTER_OPTIONS: ReadonlyArray<{ value: ContactFilter; label: string }> = [
  { value: 'all', label: '最近联系' },
  { value: 'recent', label: '30天内' },
  { value: 'overdue', label: '超过30天' },
];

export const SORT_OPTIONS: ReadonlyArray<{ value: DirectorySort; label: string }> = [
  { value: 'recent', label: '按最近联系排序' },
  { value: 'oldest', label: '按最久未联系排序' },
];

/** A card with its search text computed once: name, company, role and tags joined without separators. */
export interface DirectoryRow extends PersonCard {
  searchKey: string;
}

export function toDirectoryRow(card: PersonCard): DirectoryRow {
  return { ...card, searchKey: card.name + card.company + card.role + card.tags.join('') };
}

function passes(row: DirectoryRow, filters: DirectoryFilters, search: string): boolean {
  if (search && !row.searchKey.includes(search)) return false;
  if (filters.organization !== 'all' && row.company !== filters.organization) return false;
  if (filters.tag !== 'all' && !row.tags.includes(filters.tag)) return false;
  const days = row.lastContactDays;
  if (filters.contact === 'recent') return days !== undefined && days <= RECENT_DAYS;
  if (filters.contact === 'overdue') return days === undefined || days > RECENT_DAYS;
  return true;
}

/**
 * The rows that pass every filter, sorted by days since the last contact
 * (never contacted counts as infinitely long ago): "recent" ascending,
 * "oldest" descending; equal rows keep the list order.
 */
export function directoryRows(
  rows: ReadonlyArray<DirectoryRow>,
  filters: DirectoryFilters,
  sort: DirectorySort,
): DirectoryRow[] {
  const search = filters.search.trim();
  const kept = rows.filter((row) => passes(row, filters, search));
  const days = (row: DirectoryRow) => row.lastContactDays ?? Number.POSITIVE_INFINITY;
  const sign = sort === 'recent' ? 1 : -1;
  // Array.prototype.sort is stable; Infinity - Infinity is NaN, so compare.
  return kept.sort((a, b) => {
    const x = days(a);
    const y = days(b);
    return x === y ? 0 : x < y ? -sign : sign;
  });
}

export interface DirectoryPage {
  rows: DirectoryRow[];
  page: number;
  pageCount: number;
  buttons: PageButton[];
  total: number;
}

/** The rows of the chosen page (clamped to the last) and its buttons. */
export function directoryPage(rows: ReadonlyArray<DirectoryRow>, page: number): DirectoryPage {
  const count = pageCount(rows.length, PAGE_SIZE);
  return {
    rows: pageSlice(rows, page, PAGE_SIZE),
    page: clampPage(page, rows.length, PAGE_SIZE),
    pageCount: count,
    buttons: pageButtons(count),
    total: rows.length,
  };
}

function distinct(values: Iterable<string>): string[] {
  return [...new Set(values)];
}

/** Organization filter: "全部组织", then every card company in first-seen order. */
export function organizationOptions(cards: ReadonlyArray<PersonCard>): Array<{ value: string; label: string }> {
  return [
    { value: 'all', label: '全部组织' },
    ...distinct(cards.map((card) => card.company)).map((company) => ({ value: company, label: company })),
  ];
}

/** Tag filter: "全部标签", then every tag over all cards in first-seen order. */
export function tagOptions(cards: ReadonlyArray<PersonCard>): Array<{ value: string; label: string }> {
  return [
    { value: 'all', label: '全部标签' },
    ...distinct(cards.flatMap((card) => card.tags)).map((tag) => ({ value: tag, label: tag })),
  ];
}

export function relationshipLabel(relationship: string): string {
  return relationship === 'strong' ? '紧密联系' : '一般联系';
}

/** The row's last-contact text. */
export function lastContactText(days: number | undefined): string {
  return days === undefined ? '尚未联系' : daysAgoText(days);
}

export function isOverdue(days: number | undefined): boolean {
  return days !== undefined && days >= OVERDUE_MARK_DAYS;
}

/** The detail header's "最近联系：{when}". */
export function lastContactWhen(days: number | undefined): string {
  if (days === undefined) return '尚未联系';
  return days === 0 ? '今天' : daysAgoText(days);
}

/** "{company} / {role}" with the fallbacks of a card. */
export function companyRoleText(person: { company: string; role: string }): string {
  return `${person.company || '未填写公司'} / ${person.role || '未填写职位'}`;
}

/** A value of the detail page, trimmed, or "未填写". */
export function filledOr(value: string | null | undefined, fallback = '未填写'): string {
  const text = (value ?? '').trim();
  return text || fallback;
}

/** "约 1,200,000 元", or "金额待确认" when no amount is known. */
export function amountText(estimatedAmount: string): string {
  if (!estimatedAmount) return '金额待确认';
  const value = Number(estimatedAmount);
  const shown = Number.isFinite(value) ? value.toLocaleString('zh-CN') : estimatedAmount;
  return `约 ${shown} 元`;
}

/** The relationship path: "我", the introducer when there is one, the person. */
export function relationshipPath(person: Pick<Person, 'name' | 'introducedBy'>): string[] {
  return person.introducedBy ? ['我', person.introducedBy.name, person.name] : ['我', person.name];
}

/** The line under the path. */
export function pathNote(person: Pick<Person, 'introducedBy' | 'source'>): string {
  if (person.introducedBy) return `由 ${person.introducedBy.name} 引荐认识`;
  return `认识方式：${person.source || '直接认识'}`;
}

// ---- Create form ---------------------------------------------------------

export const SOURCE_OPTIONS = ['直接认识', '他人介绍', '活动会议', '项目合作', '其他'] as const;
export const INTRODUCED_SOURCE = '他人介绍';
export const NOTES_LIMIT = 200;

export interface CreateForm {
  input: CreatePersonInput;
  tagText: string;
}

export function emptyCreateForm(): CreateForm {
  return {
    input: {
      name: '',
      phone: '',
      wechat: '',
      email: '',
      company: '',
      role: '',
      industry: '',
      relationship: 'normal',
      source: '直接认识',
      tags: [],
      notes: '',
      introducerPersonId: '',
    },
    tagText: '',
  };
}

/** The name error, or "" when the form may be sent. */
export function nameError(name: string): string {
  return name.trim() ? '' : '请输入联系人姓名';
}

/**
 * The record sent for a form: name trimmed, source trimmed (or "手动录入"
 * when empty), tags split from the tag text; everything else as typed.
 */
export function createInputFrom(form: CreateForm): CreatePersonInput {
  const source = form.input.source.trim();
  return {
    ...form.input,
    name: form.input.name.trim(),
    source: source || '手动录入',
    tags: splitTags(form.tagText),
  };
}

/** The introducer search: lower-cased "name company role" contains the lower-cased trimmed text. */
export function introducerMatches(card: PersonCard, text: string): boolean {
  return text === '' || personPickerText(card).includes(text.toLowerCase());
}
