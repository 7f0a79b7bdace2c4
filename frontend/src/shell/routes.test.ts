// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { activeViewFor, hashForView, hrefFor, parseRoute, personIdFromHash } from './routeTable';
import { pendingBadgeText, type PageState } from './routes';

describe('parseRoute', () => {
  it.each<[string, PageState]>([
    ['#/approvals', { page: 'approvals' }],
    ['#/team', { page: 'team' }],
    ['#/projects/p-1', { page: 'project', projectId: 'p-1' }],
    ['#/people/6f1c-9a', { page: 'person', personId: '6f1c-9a' }],
    ['#/organizations/o%201', { page: 'organization', organizationId: 'o%201' }],
    ['#/followups', { page: 'followups' }],
    ['#/resources', { page: 'resources' }],
    ['#/projects?scope=archived&selected=p-9', { page: 'projects', scope: 'archived', selectedProjectId: 'p-9' }],
    ['#/projects?selected=p-9', { page: 'projects', scope: 'active', selectedProjectId: 'p-9' }],
    ['#/projects?scope=ARCHIVED', { page: 'projects', scope: 'active', selectedProjectId: '' }],
    ['#/projects?scope=archived&selected=p%209', { page: 'projects', scope: 'archived', selectedProjectId: 'p%209' }],
    ['#/projects?', { page: 'projects', scope: 'active', selectedProjectId: '' }],
    ['#/projects', { page: 'projects' }],
    ['#/organizations', { page: 'organizations' }],
    ['#/people', { page: 'people' }],
    ['#/overview', { page: 'overview' }],
    ['', { page: 'overview' }],
    ['#/', { page: 'overview' }],
    ['#/nowhere', { page: 'overview' }],
    // An identifier never contains "/", and an empty one is no identifier.
    ['#/people/a/b', { page: 'overview' }],
    ['#/people/', { page: 'overview' }],
    ['#/team/extra', { page: 'overview' }],
    // The identifier rule comes before the query rule.
    ['#/projects/p-1?scope=archived', { page: 'project', projectId: 'p-1?scope=archived' }],
  ])('%s', (hash, state) => {
    expect(parseRoute(hash)).toEqual(state);
  });
});

describe('navigation', () => {
  it.each([
    ['overview', '#/overview'],
    ['people', '#/people'],
    ['followups', '#/followups'],
  ] as const)('%s navigates to %s and back', (view, hash) => {
    expect(hashForView(view)).toBe(hash);
    expect(parseRoute(hash).page).toBe(view);
  });

  it.each([
    ['person', 'people'],
    ['organization', 'organizations'],
    ['project', 'projects'],
    ['team', undefined],
    ['approvals', undefined],
    ['resources', 'resources'],
  ] as const)('%s marks %s as current', (page, view) => {
    expect(activeViewFor(page)).toBe(view);
  });

  it('takes the quick-record person only from a person route', () => {
    expect(personIdFromHash('#/people/p-3')).toBe('p-3');
    expect(personIdFromHash('#/people')).toBeUndefined();
    expect(personIdFromHash('#/organizations/o-1')).toBeUndefined();
  });
});

describe('hrefFor', () => {
  it.each<[string, string, string]>([
    ['person', hrefFor('person', 'p-1'), '#/people/p-1'],
    ['organization', hrefFor('organization', 'o-2'), '#/organizations/o-2'],
    ['project', hrefFor('project', 'x'), '#/projects/x'],
    ['projects with a query', hrefFor('projects', { scope: 'archived', selected: 'x' }), '#/projects?scope=archived&selected=x'],
    ['projects with an identifier as it stands', hrefFor('projects', { selected: 'p%209' }), '#/projects?selected=p%209'],
    ['projects without one', hrefFor('projects'), '#/projects'],
    ['overview', hrefFor('overview'), '#/overview'],
    ['approvals', hrefFor('approvals'), '#/approvals'],
  ])('%s', (_name, href, expected) => {
    expect(href).toBe(expected);
  });

  it('builds links that parse back to the same page', () => {
    expect(parseRoute(hrefFor('person', 'abc'))).toEqual({ page: 'person', personId: 'abc' });
    expect(parseRoute(hrefFor('projects', { selected: 'p' }))).toEqual({
      page: 'projects',
      scope: 'active',
      selectedProjectId: 'p',
    });
  });

  it('refuses an empty identifier', () => {
    expect(() => hrefFor('person', '')).toThrow();
  });
});

describe('pendingBadgeText', () => {
  it.each([
    [0, undefined],
    [-3, undefined],
    [Number.NaN, undefined],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [150, '99+'],
  ])('%d → %s', (count, text) => {
    expect(pendingBadgeText(count)).toBe(text);
  });
});
