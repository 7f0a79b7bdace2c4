// Rules of the top bar's search: which items exist, how they are matched,
// and how many are shown. Kept free of rendering so they are tested alone.

import { initialOf } from '../bridge/helpers';
import type { OrganizationSummary, Person } from '../bridge/records';

export const SEARCH_PAUSE_MS = 160;
export const SEARCH_RESULT_LIMIT = 6;

export interface SearchItem {
  id: string;
  kind: 'person' | 'organization';
  name: string;
  subtitle: string;
  initial: string;
}

function joinParts(...parts: Array<string | null | undefined>): string {
  return parts.filter((part): part is string => Boolean(part)).join(' · ');
}

/** People in the service's order, then organizations in the service's order. */
export function buildSearchItems(
  people: ReadonlyArray<Person> | null,
  organizations: ReadonlyArray<OrganizationSummary> | null,
): SearchItem[] {
  const items: SearchItem[] = [];
  for (const person of people ?? []) {
    items.push({
      id: person.id,
      kind: 'person',
      name: person.name,
      subtitle: joinParts(person.company, person.role),
      initial: initialOf(person.name),
    });
  }
  for (const organization of organizations ?? []) {
    items.push({
      id: organization.id,
      kind: 'organization',
      name: organization.name,
      subtitle: joinParts(organization.organizationType, organization.industry),
      initial: initialOf(organization.name),
    });
  }
  return items;
}

/** Search key of a typed text: trimmed and lower-cased for the locale. */
export function searchKey(text: string): string {
  return text.trim().toLocaleLowerCase();
}

/** The first matches of `key` (already a searchKey) against name followed by subtitle. */
export function matchSearchItems(items: ReadonlyArray<SearchItem>, key: string): SearchItem[] {
  return items
    .filter((item) => (item.name + item.subtitle).toLocaleLowerCase().includes(key))
    .slice(0, SEARCH_RESULT_LIMIT);
}

export function searchItemHash(item: SearchItem): string {
  return item.kind === 'person' ? `#/people/${item.id}` : `#/organizations/${item.id}`;
}
