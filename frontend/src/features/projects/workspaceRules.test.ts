// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ProjectWorkspace } from '../../bridge/records';
import { archived, project } from './fixtures.testutil';
import { SAMPLE_ZONES, inZone } from './timeZone.testutil';
import {
  DEFAULT_ARCHIVED_FILTERS,
  DEFAULT_PROJECT_FILTERS,
  distinctOwners,
  filterArchivedProjects,
  filterProjects,
  keepSelection,
  selectionAfterLoad,
  workspaceQuery,
} from './workspaceRules';

const PROJECTS = [
  project('a', { name: 'Smart Park', organizationName: '华东医院', ownerName: '张三', stage: 'lead', status: 'risk' }),
  project('b', { name: '消防方案', sourceResourceTitle: 'Fire Safety', ownerName: '李四', stage: 'won' }),
  project('c', { name: '园区改造', ownerName: '张三', stage: 'won', status: 'follow_up' }),
];

describe('in-progress filter', () => {
  it.each([
    ['no filter', {}, ['a', 'b', 'c']],
    ['query over name, case-insensitive and trimmed', { query: '  smart ' }, ['a']],
    ['query over organization', { query: '华东' }, ['a']],
    ['query over source resource', { query: 'fire' }, ['b']],
    ['query over owner', { query: '李四' }, ['b']],
    ['query across joined fields', { query: 'park 华东' }, ['a']],
    ['stage', { stage: 'won' }, ['b', 'c']],
    ['owner', { owner: '张三' }, ['a', 'c']],
    ['status', { status: 'follow_up' }, ['c']],
    ['all together', { stage: 'won', owner: '张三', query: '园区' }, ['c']],
    ['nothing left', { status: 'completed' }, []],
  ])('%s', (_, filters, expected) => {
    const shown = filterProjects(PROJECTS, { ...DEFAULT_PROJECT_FILTERS, ...filters });
    expect(shown.map((p) => p.id)).toEqual(expected);
  });

  it('offers the distinct owners in order of first appearance', () => {
    expect(distinctOwners([...PROJECTS, project('d', { ownerName: '' })])).toEqual(['张三', '李四']);
  });
});

describe('selection', () => {
  it.each([
    ['kept while listed', 'c', ['a', 'c'], 'c'],
    ['filtered away: first remaining', 'b', ['a', 'c'], 'a'],
    ['nothing left: none', 'b', [], ''],
    ['none selected: first', '', ['c'], 'c'],
  ])('%s', (_, selected, listed, expected) => {
    expect(keepSelection(selected, listed.map((id) => ({ id })))).toBe(expected);
  });

  it.each([
    ['archived id still archived', 'y', 'y'],
    ['id not among the archived', 'a', 'x'],
    ['no id', '', 'x'],
  ])('after a load: %s', (_, wanted, expected) => {
    const workspace: ProjectWorkspace = {
      projects: [project('a')], archivedProjects: [archived('x'), archived('y')], selectedProjectId: 'a',
      metrics: { active: 1, followUp: 0, risk: 0, completed: 0 }, demo: false,
    };
    expect(selectionAfterLoad(workspace, wanted)).toEqual({ projectId: 'a', archivedId: expected });
    expect(selectionAfterLoad({ ...workspace, archivedProjects: null }, wanted).archivedId).toBe('');
  });
});

describe('archived filter', () => {
  const at = (y: number, mo: number, d: number, h = 10) => new Date(y, mo - 1, d, h).toISOString();
  const list = [
    archived('p', { finalResult: '签约三年框架', ownerName: '王五', archiveOwnerName: '张三', conclusion: 'paused' }),
    archived('q', { organizationName: 'Acme', conclusion: 'terminated' }),
  ];

  it.each([
    ['query over final result', { query: '框架' }, ['p']],
    ['query over organization', { query: 'ACME' }, ['q']],
    ['conclusion', { conclusion: 'terminated' }, ['q']],
    ['owner is the project owner, not the archiving member', { owner: '张三' }, ['q']],
    ['a period drops projects without an archiving time', { period: 'year' }, []],
  ])('%s', (_, filters, expected) => {
    const shown = filterArchivedProjects(list, { ...DEFAULT_ARCHIVED_FILTERS, ...filters });
    expect(shown.map((p) => p.id)).toEqual(expected);
  });

  // On 31 March the last month starts on 2 March in a leap year, 3 March otherwise.
  describe.each(SAMPLE_ZONES)('period in %s', (zone) => {
    it.each([
      [2024, 1, 'month', false],
      [2024, 2, 'month', true],
      [2025, 2, 'month', false],
      [2025, 3, 'month', true],
    ])('on 31 March %i, archived on %i March, %s: %s', (year, day, period, kept) => {
      inZone(zone, () => {
        const now = new Date(year, 2, 31, 10);
        const rows = [archived('r', { archivedAt: at(year, 3, day) })];
        const shown = filterArchivedProjects(rows, { ...DEFAULT_ARCHIVED_FILTERS, period }, now);
        expect(shown.length === 1).toBe(kept);
      });
    });

    it.each([
      ['quarter', [2025, 12, 31], true],
      ['quarter', [2025, 12, 30], false],
      ['year', [2025, 3, 31], true],
      ['year', [2025, 3, 30], false],
    ] as const)('%s from 31 March 2026 reaching %j: %s', (period, [y, mo, d], kept) => {
      inZone(zone, () => {
        const now = new Date(2026, 2, 31, 10);
        const rows = [archived('r', { archivedAt: at(y, mo, d) })];
        expect(filterArchivedProjects(rows, { ...DEFAULT_ARCHIVED_FILTERS, period }, now).length === 1).toBe(kept);
      });
    });
  });
});

describe('workspace query', () => {
  it.each([
    ['', 'active', ''],
    ['scope=archived&selected=abc-1', 'archived', 'abc-1'],
    ['selected=a%20b&scope=archived', 'archived', 'a%20b'],
    ['scope=ARCHIVED&selected=x+y', 'active', 'x+y'],
  ])('%s', (raw, scope, selectedProjectId) => {
    expect(workspaceQuery(raw)).toEqual({ scope, selectedProjectId });
  });
});
