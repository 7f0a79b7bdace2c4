// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { OrganizationSummary, Person } from '../bridge/records';
import { buildSearchItems, matchSearchItems, searchItemHash, searchKey } from './search';

function person(id: string, name: string, company = '', role = ''): Person {
  return { id, name, company, role } as Person;
}

function organization(id: string, name: string, organizationType = '', industry = ''): OrganizationSummary {
  return { id, name, organizationType, industry } as OrganizationSummary;
}

describe('buildSearchItems', () => {
  it('lists people then organizations, joining non-empty subtitle parts', () => {
    const items = buildSearchItems(
      [person('p1', '周明远', '远山资本', '合伙人'), person('p2', '陈思琪', '', '市场总监')],
      [organization('o1', '远山资本', '投资机构', ''), organization('o2', 'Acme')],
    );
    expect(items).toEqual([
      { id: 'p1', kind: 'person', name: '周明远', subtitle: '远山资本 · 合伙人', initial: '周' },
      { id: 'p2', kind: 'person', name: '陈思琪', subtitle: '市场总监', initial: '陈' },
      { id: 'o1', kind: 'organization', name: '远山资本', subtitle: '投资机构', initial: '远' },
      { id: 'o2', kind: 'organization', name: 'Acme', subtitle: '', initial: 'A' },
    ]);
  });

  it('tolerates lists the back end sent as null', () => {
    expect(buildSearchItems(null, null)).toEqual([]);
  });
});

describe('matchSearchItems', () => {
  const items = buildSearchItems(
    [person('p1', 'Anna Li', 'Yuanshan', 'Partner'), person('p2', '王立诚', '立诚律所', '')],
    [organization('o1', '立诚律所', '律师事务所', '法律')],
  );

  it.each([
    ['name, case-insensitive', '  ANNA ', ['p1']],
    ['subtitle only', 'partner', ['p1']],
    ['name running into subtitle', 'liyuan', ['p1']],
    ['person before organization', '立诚', ['p2', 'o1']],
    ['nothing', '不存在', []],
  ])('%s', (_name, text, ids) => {
    expect(matchSearchItems(items, searchKey(text)).map((item) => item.id)).toEqual(ids);
  });

  it('keeps only the first 6, so ten matching people hide every organization', () => {
    const people = Array.from({ length: 10 }, (_, i) => person(`p${i}`, `张${i}`));
    const found = matchSearchItems(buildSearchItems(people, [organization('o1', '张氏集团')]), searchKey('张'));
    expect(found.map((item) => item.id)).toEqual(['p0', 'p1', 'p2', 'p3', 'p4', 'p5']);
  });

  it('opens people and organizations by their routes', () => {
    expect(searchItemHash(items[0]!)).toBe('#/people/p1');
    expect(searchItemHash(items[2]!)).toBe('#/organizations/o1');
  });
});
