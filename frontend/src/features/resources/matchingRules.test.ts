// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Resource, ResourceCandidate, ResourceWorkspace } from '../../bridge/records';
import {
  DEFAULT_FILTERS,
  NO_CANDIDATES_TEXT,
  NO_SELECTION_TEXT,
  addTag,
  buildIntroductionInput,
  buildSaveInput,
  defaultPlanTime,
  deriveView,
  emptyResourceForm,
  filterOptions,
  filterResources,
  formatResourceUpdated,
  interactionDate,
  introductionPath,
  pathItems,
  resourceChips,
  resourceToLoadAfterFilter,
  validateResourceForm,
  type ResourceFilters,
} from './matchingRules';

function resource(id: string, fields: Partial<Resource> = {}): Resource {
  return {
    id,
    type: 'demand',
    title: '',
    description: '',
    industry: '',
    region: '',
    status: 'active',
    ownerPersonId: '',
    ownerName: '',
    updatedAt: '',
    tags: null,
    ...fields,
  };
}

function candidate(id: string, fields: Partial<ResourceCandidate> = {}): ResourceCandidate {
  return {
    id,
    name: id,
    company: '',
    role: '',
    initial: '',
    score: 50,
    tags: null,
    summary: '',
    reasons: null,
    pathNodes: null,
    pathSteps: null,
    interactions: null,
    ...fields,
  };
}

const filters = (f: Partial<ResourceFilters>): ResourceFilters => ({ ...DEFAULT_FILTERS, ...f });

describe('filterResources', () => {
  const list = [
    resource('r1', {
      title: '消防改造',
      description: '工程总包',
      industry: '建筑工程',
      region: '上海',
      ownerName: '李雷',
      tags: ['EPC', '消防'],
    }),
    resource('r2', { type: 'supply', title: 'Green Bond', industry: '金融服务', region: '北京', status: 'matched' }),
    resource('r3', { title: '园区招商', industry: '产业园区', region: '上海', status: 'closed' }),
  ];

  it.each([
    ['empty query keeps all, in order', {}, ['r1', 'r2', 'r3']],
    ['query spanning the end of the title and the start of the description', { query: '改造工程' }, ['r1']],
    ['query spanning the region and the owner', { query: '上海李' }, ['r1']],
    ['query spanning two tags', { query: 'epc消' }, ['r1']],
    ['query is trimmed and case-insensitive', { query: '  green BOND ' }, ['r2']],
    ['type', { type: 'supply' }, ['r2']],
    ['industry', { industry: '产业园区' }, ['r3']],
    ['region', { region: '上海' }, ['r1', 'r3']],
    ['status', { status: 'closed' }, ['r3']],
    ['all filters together', { region: '上海', status: 'active', type: 'demand' }, ['r1']],
    ['nothing passes', { query: '不存在' }, []],
  ])('%s', (_name, f, ids) => {
    expect(filterResources(list, filters(f)).map((r) => r.id)).toEqual(ids);
  });

  it('accepts a null list', () => {
    expect(filterResources(null, DEFAULT_FILTERS)).toEqual([]);
  });

  it('offers distinct non-empty industries and regions over all resources', () => {
    const withBlank = [...list, resource('r4', { region: '北京' }), resource('r5')];
    expect(filterOptions(withBlank, 'region')).toEqual(['北京', '上海']);
    expect(filterOptions(withBlank, 'industry')).toHaveLength(3);
  });
});

describe('selection and filters', () => {
  const workspace: ResourceWorkspace = {
    resources: [
      resource('r1', { title: '甲', region: '上海' }),
      resource('r2', { title: '乙', region: '北京' }),
      resource('r3', { title: '丙', region: '北京' }),
    ],
    selectedResourceId: 'r1',
    candidates: [candidate('c1'), candidate('c2')],
    selectedCandidateId: 'c2',
    demo: false,
  };

  it.each([
    ['the selected resource still passes: nothing to load', { region: '上海' }, undefined],
    ['the selected resource is filtered away: the first remaining one', { region: '北京' }, 'r2'],
    ['everything is filtered away: nothing to load', { query: '无' }, undefined],
  ])('%s', (_name, f, expected) => {
    expect(resourceToLoadAfterFilter(workspace, filters(f))).toBe(expected);
  });

  it('shows the candidates and the selected candidate while the selected resource passes the filters', () => {
    const view = deriveView(workspace, DEFAULT_FILTERS, 'c2');
    expect(view.shownResourceId).toBe('r1');
    expect(view.candidates.map((c) => c.id)).toEqual(['c1', 'c2']);
    expect(view.selectedCandidate?.id).toBe('c2');
    expect(view.introductionResource?.id).toBe('r1');
  });

  it('hides the old selection and its candidates when filters remove everything', () => {
    const view = deriveView(workspace, filters({ query: '无' }), 'c2');
    expect(view.filtered).toEqual([]);
    expect(view.shownResourceId).toBe('');
    expect(view.candidates).toEqual([]);
    expect(view.candidatesEmptyText).toBe(NO_SELECTION_TEXT);
    expect(view.selectedCandidate).toBeUndefined();
    // An introduction still concerns the selected resource.
    expect(view.introductionResource?.id).toBe('r1');
  });

  it.each([
    ['shown resource without candidates', { ...workspace, candidates: null }, NO_CANDIDATES_TEXT],
    ['no resource at all', { ...workspace, resources: [], selectedResourceId: '', candidates: [] }, NO_SELECTION_TEXT],
  ])('empty candidate column: %s', (_name, ws, text) => {
    const view = deriveView(ws, DEFAULT_FILTERS, '');
    expect(view.candidates).toEqual([]);
    expect(view.candidatesEmptyText).toBe(text);
  });

  it('selects no candidate whose id is not among the shown ones', () => {
    expect(deriveView(workspace, DEFAULT_FILTERS, 'gone').selectedCandidate).toBeUndefined();
  });
});

describe('addTag', () => {
  const eight = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
  it.each([
    ['adds trimmed text at the end', ['消防'], '  EPC ', ['消防', 'EPC']],
    ['blank text only clears the box', ['消防'], '   ', ['消防']],
    ['a repeated tag only clears the box', ['消防', 'EPC'], ' EPC', ['消防', 'EPC']],
    ['no ninth tag', eight, 'i', eight],
    ['cuts to 24 characters, counting whole characters', [], '一'.repeat(30), ['一'.repeat(24)]],
    ['an astral character counts once', [], '𠀀'.repeat(25), ['𠀀'.repeat(24)]],
  ])('%s', (_name, tags, text, expected) => {
    expect(addTag(tags, text)).toEqual(expected);
  });
});

describe('create form', () => {
  it.each([
    ['both blank: both messages', '  ', '\n', { title: '请输入资源标题', description: '请输入详细说明' }],
    ['title only', '消防改造', '', { description: '请输入详细说明' }],
    ['complete', '消防改造', '说明', {}],
  ])('%s', (_name, title, description, errors) => {
    expect(validateResourceForm({ ...emptyResourceForm(), title, description })).toEqual(errors);
  });

  it('sends trimmed texts and the tags as entered', () => {
    const input = buildSaveInput({
      ...emptyResourceForm(),
      type: 'supply',
      title: ' 标题 ',
      description: ' 说明 ',
      industry: '金融服务',
      region: ' 上海 ',
      ownerPersonId: 'p1',
      tags: ['A', 'B'],
    });
    expect(input).toEqual({
      type: 'supply',
      title: '标题',
      description: '说明',
      industry: '金融服务',
      region: '上海',
      status: 'active',
      ownerPersonId: 'p1',
      tags: ['A', 'B'],
    });
  });
});

describe('dates', () => {
  const now = new Date(2026, 11, 16, 15, 0);
  it.each([
    ['today', new Date(2026, 11, 16, 8, 5).toISOString(), '今天 08:05'],
    ['yesterday late', new Date(2026, 11, 15, 23, 59).toISOString(), '12-15 23:59'],
    ['another year, same day and month', new Date(2025, 11, 16, 9, 0).toISOString(), '12-16 09:00'],
    ['unreadable', 'yesterday', '时间未知'],
    ['empty', '', '时间未知'],
  ])('resource time: %s', (_name, text, expected) => {
    expect(formatResourceUpdated(text, now)).toBe(expected);
  });

  it.each([
    [new Date(2026, 0, 5, 12).toISOString(), '01-05'],
    ['not a date', '--'],
  ])('interaction date of %s', (text, expected) => {
    expect(interactionDate(text)).toBe(expected);
  });

  it.each([
    ['Monday 23:30 → Wednesday 10:00', new Date(2026, 11, 14, 23, 30), new Date(2026, 11, 16, 10, 0)],
    ['Monday 00:10 → Wednesday 10:00', new Date(2026, 11, 14, 0, 10), new Date(2026, 11, 16, 10, 0)],
    ['across the year end', new Date(2026, 11, 30, 18, 0), new Date(2027, 0, 1, 10, 0)],
  ])('default plan time: %s', (_name, opened, expected) => {
    expect(defaultPlanTime(opened)).toEqual(expected);
  });
});

describe('path and chips', () => {
  it('interleaves nodes and steps, keeping whether each step is verified', () => {
    const node = (id: string) => ({ id, name: id, subtitle: '', initial: id });
    const items = pathItems(
      [node('我'), node('王'), node('李')],
      [
        { label: '团队同事', verified: true },
        { label: '一般认识', verified: false },
      ],
    );
    expect(items.map((i) => (i.kind === 'node' ? i.node.name : `${i.label}:${i.verified}`))).toEqual([
      '我',
      '团队同事:true',
      '王',
      '一般认识:false',
      '李',
    ]);
  });

  it.each([
    ['type, industry, first tag', resource('r', { industry: '金融服务', tags: ['A', 'B'] }), ['需求', '金融服务', 'A']],
    ['blank industry and repeats skipped', resource('r', { type: 'supply', tags: ['供给', 'X', 'Y'] }), ['供给', 'X', 'Y']],
  ])('resource chips: %s', (_name, r, chips) => {
    expect(resourceChips(r)).toEqual(chips);
  });

  it.each([
    [
      'names and the last step',
      candidate('c', {
        pathNodes: [
          { id: '1', name: '我', subtitle: '', initial: '' },
          { id: '2', name: '王', subtitle: '', initial: '' },
        ],
        pathSteps: [{ label: '负责维护', verified: true }],
      }),
      { names: '我  →  王', label: '负责维护' },
    ],
    ['no path', candidate('c'), { names: '', label: '已记录关系' }],
  ])('introduction path: %s', (_name, c, expected) => {
    expect(introductionPath(c)).toEqual(expected);
  });
});

describe('buildIntroductionInput', () => {
  it('sends the chosen label as purpose, trimmed texts and "我" as owner', () => {
    expect(
      buildIntroductionInput(
        'r1',
        'p1',
        { contactMethod: 'phone', purpose: '建立初步联系', title: ' 联系 ', scheduledAt: '2026-12-18T10:00', notes: ' 带材料 ' },
        '2026-12-18T02:00:00.000Z',
      ),
    ).toEqual({
      resourceId: 'r1',
      candidatePersonId: 'p1',
      contactMethod: 'phone',
      purpose: '建立初步联系',
      title: '联系',
      scheduledAt: '2026-12-18T02:00:00.000Z',
      ownerName: '我',
      notes: '带材料',
    });
  });
});
