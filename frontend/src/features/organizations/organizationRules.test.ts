// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { OrganizationSummary } from '../../bridge/records';
import {
  calendarDaysSince,
  commitTag,
  dateTimeText,
  healthLabel,
  industryOptions,
  initialWorkspace,
  isStale,
  longDateText,
  nameError,
  organizationRows,
  pageButtons,
  pageCount,
  pageSlice,
  relativeActivityText,
  saveInputOf,
  formValuesOf,
  shortDateText,
  shownPage,
  statusLabel,
} from './organizationRules';

// Local noon on 2026-03-10; every date below is local time.
const NOW = new Date(2026, 2, 10, 12, 0);
const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).toISOString();

function org(id: string, fields: Partial<OrganizationSummary> = {}): OrganizationSummary {
  return {
    id,
    name: id,
    organizationType: '',
    industry: '',
    region: '',
    relationshipStatus: 'stable',
    contactCount: 0,
    activeRelationCount: 0,
    pendingFollowUps: 0,
    lastActivityAt: '',
    ...fields,
  };
}

describe('dates', () => {
  it.each([
    ['today just after midnight', local(2026, 3, 10, 0, 1), 0],
    ['yesterday late evening (calendar days, not 24-hour periods)', local(2026, 3, 9, 23, 59), 1],
    ['25 days back', local(2026, 2, 13, 18), 25],
    ['26 days back', local(2026, 2, 12, 9), 26],
    ['a future day holds at 0', local(2026, 3, 20), 0],
    ['empty', '', null],
    ['unreadable', 'soon', null],
  ])('calendarDaysSince: %s', (_, at, days) => {
    expect(calendarDaysSince(at, NOW)).toBe(days);
  });

  it.each([
    [null, '暂无互动', false],
    [0, '今天', false],
    [25, '25 天前', false],
    [26, '26 天前', true],
  ])('%s days reads %s, stale %s', (days, text, stale) => {
    expect(relativeActivityText(days)).toBe(text);
    expect(isStale(days)).toBe(stale);
  });

  it.each([
    ['today', local(2026, 3, 10, 8, 5), '今天', '今天 08:05'],
    ['an earlier day', local(2026, 1, 3, 17, 30), '1月3日', '1月3日 17:30'],
    ['a due date next week keeps its own day', local(2026, 3, 17, 9), '3月17日', '3月17日 09:00'],
    ['none', '', '未记录', '未记录'],
  ])('short date and date-time: %s', (_, at, short, withTime) => {
    expect(shortDateText(at, NOW)).toBe(short);
    expect(dateTimeText(at, NOW)).toBe(withTime);
  });

  it('long date spells year, month and day', () => {
    expect(longDateText(local(2025, 11, 2, 10))).toBe('2025年11月2日');
    expect(longDateText('')).toBe('未记录');
  });
});

describe('labels', () => {
  it.each([
    [100, '良好'],
    [75, '良好'],
    [74, '稳定'],
    [55, '稳定'],
    [54, '待经营'],
    [0, '待经营'],
  ])('health %i reads %s', (score, label) => {
    expect(healthLabel(score)).toBe(label);
  });

  it.each([
    ['key', '重点经营'],
    ['inactive', '待激活'],
    ['Key', ''],
    ['toString', ''],
  ])('status %s reads "%s"', (status, label) => {
    expect(statusLabel(status)).toBe(label);
  });
});

describe('organizationRows', () => {
  const list = [
    org('北辰设计院', { industry: '工程设计', region: '上海', relationshipStatus: 'key', lastActivityAt: local(2026, 3, 1) }),
    org('Acme Build', { industry: '建筑工程', region: '北京', lastActivityAt: '' }),
    org('城建集团', { industry: '建筑工程', region: '上海', lastActivityAt: local(2026, 3, 9) }),
    org('青松协会', { industry: '专业服务', region: '杭州', relationshipStatus: 'inactive', lastActivityAt: 'bad' }),
    org('远景咨询', { industry: '专业服务', region: '深圳', lastActivityAt: local(2026, 2, 1) }),
  ];
  const ids = (rows: OrganizationSummary[]) => rows.map((o) => o.id);

  it.each([
    ['newest first, undated last in service order', {}, ['城建集团', '北辰设计院', '远景咨询', 'Acme Build', '青松协会']],
    ['oldest first, undated first in service order', { sort: 'asc' as const }, ['Acme Build', '青松协会', '远景咨询', '北辰设计院', '城建集团']],
    ['search over name, letter case ignored', { search: '  acme ' }, ['Acme Build']],
    ['search over industry', { search: '设计' }, ['北辰设计院']],
    ['search over region', { search: '上海' }, ['城建集团', '北辰设计院']],
    ['industry filter is exact', { industry: '专业服务' }, ['远景咨询', '青松协会']],
    ['region and status filters combine', { region: '上海', status: 'key' }, ['北辰设计院']],
    ['nothing matches', { search: '不存在' }, []],
  ])('%s', (_, change, expected) => {
    expect(ids(organizationRows(list, { ...initialWorkspace, ...change }))).toEqual(expected);
  });

  it('offers the distinct non-empty industries in code-unit order', () => {
    expect(industryOptions([...list, org('x', { industry: '' })])).toEqual(['专业服务', '工程设计', '建筑工程']);
  });
});

describe('paging', () => {
  const forty = Array.from({ length: 40 }, (_, i) => i);

  it.each([
    [0, 1, [1]],
    [6, 1, [1]],
    [7, 2, [1, 2]],
    [40, 7, [1, 2, 3, 4, 5, 6]],
  ])('%i rows: %i pages, buttons %j', (rows, pages, buttons) => {
    expect(pageCount(rows)).toBe(pages);
    expect(pageButtons(rows)).toEqual(buttons);
  });

  it('page 7 of 40 holds the last four rows; a page past the end shows the last one', () => {
    expect(pageSlice(forty, 7)).toEqual([36, 37, 38, 39]);
    expect(shownPage(9, 40)).toBe(7);
    expect(pageSlice(forty.slice(0, 8), 5)).toEqual([6, 7]);
  });
});

describe('form', () => {
  it.each([
    [[], '客户', ['客户']],
    [['客户'], '  客户  ', ['客户']],
    [['客户'], '   ', ['客户']],
    [['客户'], '客户 ', ['客户']],
    [['客户'], 'Key', ['客户', 'Key']],
  ])('tags %j after committing %j are %j', (tags, typed, expected) => {
    expect(commitTag(tags, typed)).toEqual(expected);
  });

  it('Enter twice, once with blanks around the word, yields one tag without blanks', () => {
    expect(commitTag(commitTag([], '重点'), '  重点 ')).toEqual(['重点']);
  });

  it('refuses a blank name and sends the name trimmed, the rest as entered', () => {
    expect(nameError({ name: ' \t ' })).toBe('请输入组织全称');
    expect(nameError({ name: ' 北辰 ' })).toBeNull();
    const values = { ...formValuesOf(null), name: '  北辰设计院 ', region: ' 上海 ', notes: ' 备注 ' };
    expect(saveInputOf(values)).toEqual({
      name: '北辰设计院',
      organizationType: '',
      industry: '',
      region: ' 上海 ',
      relationshipStatus: 'stable',
      tags: [],
      notes: ' 备注 ',
    });
  });
});
