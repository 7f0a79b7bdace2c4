// Small helpers shared by several screens: display text of an error, the value
// of date-and-time inputs, and person cards.

import { ListPeople } from './backend';
import type { Person } from './records';
import { reasonText, toRequestError } from './requestError';

export const DEFAULT_ERROR_TEXT = '操作失败，请重试';

/** Display text of any rejection reason; never empty. */
export function errorText(error: unknown): string {
  const coded = toRequestError(error);
  if (coded) return coded.message;
  // An error's (or error-like object's) own message, else a non-empty string.
  return reasonText(error) || DEFAULT_ERROR_TEXT;
}

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** Local "YYYY-MM-DDTHH:MM", the value a datetime-local input expects. */
export function localDateTimeValue(date: Date = new Date()): string {
  return (
    `${String(date.getFullYear()).padStart(4, '0')}-${twoDigits(date.getMonth() + 1)}-` +
    `${twoDigits(date.getDate())}T${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`
  );
}

const DAY_MS = 24 * 60 * 60 * 1000;

/**
 * Whole 24-hour periods between `timestamp` and `now`, never below 0;
 * undefined for an empty or unparsable text.
 */
export function daysSince(timestamp: string | null | undefined, now: number = Date.now()): number | undefined {
  if (!timestamp) return undefined;
  const then = Date.parse(timestamp);
  if (Number.isNaN(then)) return undefined;
  return Math.max(0, Math.floor((now - then) / DAY_MS));
}

/** Avatar tone 0-4, stable for a name on every screen. */
export function personTone(person: { name: string }): number {
  let sum = 0;
  for (const ch of person.name ?? '') sum += ch.codePointAt(0) ?? 0;
  return sum % 5;
}

/** First character of a text (a whole code point, so CJK extension names work). */
export function initialOf(text: string | null | undefined): string {
  return Array.from(text ?? '')[0] ?? '';
}

export interface PersonCard {
  id: string;
  name: string;
  initial: string;
  company: string;
  role: string;
  tags: string[];
  relationship: string;
  lastContactDays: number | undefined;
  source: string;
  tone: number;
}

export function toPersonCard(person: Person, now: number = Date.now()): PersonCard {
  return {
    id: person.id,
    name: person.name,
    initial: initialOf(person.name),
    company: person.company || '未填写公司',
    role: person.role || '未填写职位',
    tags: person.tags ?? [],
    relationship: person.relationship,
    lastContactDays: daysSince(person.lastContactAt, now),
    source: person.source,
    tone: personTone(person),
  };
}

/** All people as cards, in the service's order. */
export async function listPersonCards(): Promise<PersonCard[]> {
  const people = await ListPeople();
  const now = Date.now();
  return (people ?? []).map((person) => toPersonCard(person, now));
}
