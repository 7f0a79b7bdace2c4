// Rules of the quick-record and reminder-settings dialogs, free of rendering.

import type { PersonCard } from '../../bridge/helpers';
import type { QuickRecordInput, ReminderPreferences } from '../../bridge/records';
import { localToUtc } from '../../lib/dates';

export const METHOD_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'phone', label: '电话' },
  { value: 'wechat', label: '微信' },
  { value: 'visit', label: '拜访' },
  { value: 'meeting', label: '会议' },
  { value: 'other', label: '其他' },
];

/** The quick record's own order of the contact methods. */
export const QUICK_RECORD_METHODS: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'wechat', label: '微信' },
  { value: 'phone', label: '电话' },
  { value: 'visit', label: '拜访' },
  { value: 'meeting', label: '会议' },
  { value: 'other', label: '其他' },
];

export const RESULT_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'progressed', label: '进展顺利' },
  { value: 'continue', label: '需要继续推进' },
  { value: 'paused', label: '暂缓' },
  { value: 'invalid', label: '无效' },
];

/**
 * Contacts offered by the quick record: the chosen one, and every contact
 * whose "{name} {company}" holds the search text exactly as typed (letter
 * case and blanks count), in list order.
 */
export function quickRecordContacts(
  cards: readonly PersonCard[],
  search: string,
  chosenId: string,
): PersonCard[] {
  if (!search) return cards as PersonCard[];
  return cards.filter((card) => card.id === chosenId || `${card.name} ${card.company}`.includes(search));
}

export interface QuickRecordForm {
  personId: string;
  kind: 'note' | 'contact';
  content: string;
  /** Local "YYYY-MM-DDTHH:MM". */
  occurredAt: string;
  method: string;
  reminderOn: boolean;
  /** Local "YYYY-MM-DDTHH:MM". */
  reminderAt: string;
  reminderTitle: string;
}

/** The first failing check of the form before any request, or "" when it may be sent. */
export function quickRecordError(form: QuickRecordForm): string {
  if (!form.personId || !form.content.trim()) return '请选择关联人脉并填写记录内容';
  if (form.reminderOn && (!form.reminderAt || !form.reminderTitle.trim())) return '请填写提醒时间和提醒事项';
  return '';
}

/** The record as sent, without its request identifier. Content and title go as typed. */
export function buildQuickRecord(form: QuickRecordForm): Omit<QuickRecordInput, 'requestId'> {
  return {
    personId: form.personId,
    kind: form.kind,
    content: form.content,
    occurredAt: localToUtc(form.occurredAt),
    method: form.method,
    reminderAt: form.reminderOn ? localToUtc(form.reminderAt) : '',
    reminderTitle: form.reminderOn ? form.reminderTitle : '',
  };
}

const RECORD_FIELDS = ['personId', 'kind', 'content', 'occurredAt', 'method', 'reminderAt', 'reminderTitle'] as const;

/**
 * The request identifier of a record: the last attempt's when all seven
 * fields are unchanged (so the service can recognise a retry), otherwise a
 * fresh one from `newId`.
 */
export function withRequestId(
  record: Omit<QuickRecordInput, 'requestId'>,
  last: QuickRecordInput | null,
  newId: () => string,
): QuickRecordInput {
  const same = last !== null && RECORD_FIELDS.every((field) => last[field] === record[field]);
  return { ...record, requestId: same ? last.requestId : newId() };
}

// ---- Reminder settings ----------------------------------------------------

export const PRESET_INTERVALS = [7, 14, 30, 90] as const;

export function isPresetInterval(days: number): boolean {
  return (PRESET_INTERVALS as readonly number[]).includes(days);
}

export const TIMEZONE_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'Asia/Shanghai', label: '北京时间 UTC+8' },
  { value: 'UTC', label: 'UTC' },
];

/**
 * Zones the choice list offers: the two known ones, plus the stored zone when
 * it is another, so that it is sent back unchanged unless the user picks one.
 */
export function timezoneOptions(current: string): Array<{ value: string; label: string }> {
  const options = [...TIMEZONE_OPTIONS];
  if (current && !options.some((option) => option.value === current)) options.push({ value: current, label: current });
  return options;
}

/** Preferences as the dialog starts from them: `applyExisting` always off. */
export function openedPreferences(stored: ReminderPreferences): ReminderPreferences {
  return { ...stored, applyExisting: false };
}

/** Text of the custom interval field as a number; an empty field gives 0. */
export function intervalFromText(text: string): number {
  if (text.trim() === '') return 0;
  const value = Number(text);
  return Number.isFinite(value) ? value : 0;
}
