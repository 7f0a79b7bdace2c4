// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { PersonCard } from '../../bridge/helpers';
import { pickerResults } from '../../components/PersonPicker';
import {
  INITIAL_FILTERS,
  amountText,
  createInputFrom,
  directoryPage,
  directoryRows,
  emptyCreateForm,
  introducerMatches,
  isOverdue,
  lastContactText,
  lastContactWhen,
  organizationOptions,
  pathNote,
  relationshipPath,
  tagOptions,
  toDirectoryRow,
  type DirectoryFilters,
} from './peopleRules';

function card(name: string, extra: Partial<PersonCard> = {}): PersonCard {
  return {
    id: name,
    name,
    initial: name[0] ?? '',
    company: '未填写公司',
    role: '未填写职位',
    tags: [],
    relationship: 'normal',
    lastContactDays: undefined,
    source: '直接认识',
    tone: 0,
    ...extra,
  };
}

const rows = (cards: PersonCard[]) => cards.map(toDirectoryRow);
const names = (list: Array<{ name: string }>) => list.map((r) => r.name);
const filters = (over: Partial<DirectoryFilters>): DirectoryFilters => ({ ...INITIAL_FILTERS, ...over });

describe('directory paging', () => {
  const many = (n: number) => rows(Array.from({ length: n }, (_, i) => card(`p${i + 1}`)));

  it.each([
    [17, 3, 3, ['p17'], [1, 2, 3]],
    [40, 1, 5, ['p1', 'p2', 'p3', 'p4', 'p5', 'p6', 'p7', 'p8'], [1, 2, 3, 'gap', 5]],
    [17, 9, 3, ['p17'], [1, 2, 3]],
    [0, 1, 1, [], [1]],
  ])('%d rows, page %d: %d pages', (total, page, count, shown, buttons) => {
    const result = directoryPage(many(total), page);
    expect(result.pageCount).toBe(count);
    expect(names(result.rows)).toEqual(shown);
    expect(result.buttons).toEqual(buttons);
    expect(result.total).toBe(total);
  });
});

describe('directory filter and sort', () => {
  const people = rows([
    card('王小明', { company: '星河科技', role: '产品总监', tags: ['投资'], lastContactDays: 30 }),
    card('李华', { company: '山海资本', role: 'Partner', tags: ['客户', '投资'], lastContactDays: 31 }),
    card('赵六', { lastContactDays: undefined }),
    card('钱七', { company: '星河科技', lastContactDays: 32 }),
    card('孙八', { lastContactDays: 0 }),
    card('周九', { lastContactDays: undefined }),
  ]);

  it.each<[string, Partial<DirectoryFilters>, string[]]>([
    ['no filter', {}, ['王小明', '李华', '赵六', '钱七', '孙八', '周九']],
    ['joined name and company without separator', { search: '小明星河' }, ['王小明']],
    ['company and role joined', { search: '资本Partner' }, ['李华']],
    ['role and tag joined', { search: '产品总监投资' }, ['王小明']],
    ['case-sensitive', { search: 'partner' }, []],
    ['trimmed search', { search: '  李华 ' }, ['李华']],
    ['a fallback company is searchable', { search: '未填写公司' }, ['赵六', '孙八', '周九']],
    ['organization exactly', { organization: '星河科技' }, ['王小明', '钱七']],
    ['tag exactly', { tag: '投资' }, ['王小明', '李华']],
    ['30天内 keeps exactly 30 days', { contact: 'recent' }, ['王小明', '孙八']],
    ['超过30天 keeps 31+ and never contacted', { contact: 'overdue' }, ['李华', '赵六', '钱七', '周九']],
    ['filters combine', { organization: '星河科技', contact: 'overdue' }, ['钱七']],
  ])('%s', (_name, over, expected) => {
    // Ascending by days would reorder; compare as sets here, order is tested below.
    expect(new Set(names(directoryRows(people, filters(over), 'recent')))).toEqual(new Set(expected));
  });

  it.each([
    ['recent', ['孙八', '王小明', '李华', '钱七', '赵六', '周九']],
    ['oldest', ['赵六', '周九', '钱七', '李华', '王小明', '孙八']],
  ] as const)('sort %s: never contacted last/first, ties keep list order', (sort, expected) => {
    expect(names(directoryRows(people, INITIAL_FILTERS, sort))).toEqual(expected);
  });

  it.each([
    [undefined, '尚未联系', false],
    [0, '0 天前', false],
    [30, '30 天前', false],
    [31, '31 天前', false],
    [32, '32 天前', true],
  ])('%s days: "%s", overdue mark %s', (days, text, overdue) => {
    expect(lastContactText(days)).toBe(text);
    expect(isOverdue(days)).toBe(overdue);
  });

  it.each([
    [undefined, '尚未联系'],
    [0, '今天'],
    [1, '1 天前'],
  ])('detail header: %s days → %s', (days, text) => {
    expect(lastContactWhen(days)).toBe(text);
  });

  it('offers distinct companies and tags in first-seen order', () => {
    expect(organizationOptions(people).map((o) => o.value)).toEqual(['all', '星河科技', '山海资本', '未填写公司']);
    expect(tagOptions(people).map((o) => o.label)).toEqual(['全部标签', '投资', '客户']);
  });
});

describe('introducer search', () => {
  const candidates = Array.from({ length: 9 }, (_, i) =>
    card(`Anna ${i}`, { id: `a${i}`, company: i === 8 ? 'ACME' : '星河科技', role: 'CTO' }),
  );

  it.each([
    ['', 6, 'a0'],
    ['  anna 3 ', 1, 'a3'],
    ['acme', 1, 'a8'],
    // name, company and role are joined by single spaces before matching
    ['0 星河科技 cto', 1, 'a0'],
    ['nobody', 0, undefined],
  ])('%j: %d results', (text, count, first) => {
    const results = pickerResults(candidates, text, 6, introducerMatches);
    expect(results).toHaveLength(count);
    expect(results[0]?.id).toBe(first);
  });
});

describe('create form record', () => {
  it('trims name and source, splits the tags, sends the rest as typed', () => {
    const form = emptyCreateForm();
    form.input = { ...form.input, name: '  王小明 ', source: '   ', phone: ' 138 ', notes: ' 备注 ' };
    form.tagText = '设计, 投资，  设计  客户';
    expect(createInputFrom(form)).toMatchObject({
      name: '王小明',
      source: '手动录入',
      phone: ' 138 ',
      notes: ' 备注 ',
      tags: ['设计', '投资', '客户'],
      email: '',
      industry: '',
      relationship: 'normal',
      introducerPersonId: '',
    });
  });
});

describe('detail texts', () => {
  it.each([
    ['', '金额待确认'],
    ['1200000', '约 1,200,000 元'],
    ['35.5', '约 35.5 元'],
  ])('amount %j → %s', (amount, text) => {
    expect(amountText(amount)).toBe(text);
  });

  it('path and its note with and without an introducer', () => {
    const introducedBy = { id: 'i', name: '李华', company: '', role: '' };
    expect(relationshipPath({ name: '王小明', introducedBy })).toEqual(['我', '李华', '王小明']);
    expect(pathNote({ introducedBy, source: '他人介绍' })).toBe('由 李华 引荐认识');
    expect(relationshipPath({ name: '王小明', introducedBy: null })).toEqual(['我', '王小明']);
    expect(pathNote({ introducedBy: null, source: '' })).toBe('认识方式：直接认识');
    expect(pathNote({ introducedBy: null, source: '活动会议' })).toBe('认识方式：活动会议');
  });
});
