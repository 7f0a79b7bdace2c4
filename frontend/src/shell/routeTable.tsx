// The one ordered route table: which hash shows which page, which sidebar
// entry it marks and which screen fills the workspace. The first row whose
// pattern matches wins; a new screen is one new row. Links to pages are built
// from the same rows by `hrefFor`, never by concatenating at the caller.
//
// Screens are functions, so feature pages may import `hrefFor` from here
// while this table imports them.

import type { ReactNode } from 'react';
import type { Principal } from '../bridge/records';
import { ContactApprovalsPage } from '../features/contact-access/ContactApprovalsPage';
import { FollowUpPage } from '../features/followups/FollowUpPage';
import { NetworkPage } from '../features/network/NetworkPage';
import { OrganizationDetailPage } from '../features/organizations/OrganizationDetailPage';
import { OrganizationsPage } from '../features/organizations/OrganizationsPage';
import { PeoplePage } from '../features/people/PeoplePage';
import { PersonDetailPage } from '../features/people/PersonDetailPage';
import { ResourceMatchingPage } from '../features/resources/ResourceMatchingPage';
import { TeamMembersPage } from '../features/team/TeamMembersPage';
import { ProjectDetailPage } from '../features/projects/ProjectDetailPage';
import { ProjectWorkspacePage } from '../features/projects/ProjectWorkspacePage';
import { workspaceQuery } from '../features/projects/workspaceRules';
import {
  fillPattern,
  matchRoute,
  type Page,
  type PageState,
  type ProjectScope,
  type RouteParam,
  type RoutePattern,
  type View,
} from './routes';

/** What a screen is given by the frame. */
export interface ScreenContext {
  state: PageState;
  user: Principal;
  /** Replaces the pending-approvals count of the frame's badge. */
  reportPendingCount: (count: number) => void;
}

export interface RouteRow extends RoutePattern {
  screen: (context: ScreenContext) => ReactNode;
}

export const ROUTES: ReadonlyArray<RouteRow> = [
  {
    pattern: '#/approvals',
    page: 'approvals',
    screen: ({ reportPendingCount }) => <ContactApprovalsPage onPendingCount={reportPendingCount} />,
  },
  {
    pattern: '#/team',
    page: 'team',
    // Members get the overview (the fallback row's screen); the service refuses them anyway.
    screen: (context) =>
      context.user.role === 'admin' ? <TeamMembersPage user={context.user} /> : FALLBACK.screen(context),
  },
  {
    pattern: '#/projects/:projectId',
    page: 'project',
    nav: 'projects',
    screen: ({ state }) => <ProjectDetailPage key={state.projectId} projectId={state.projectId!} />,
  },
  {
    pattern: '#/people/:personId',
    page: 'person',
    nav: 'people',
    screen: ({ state }) => <PersonDetailPage key={state.personId} personId={state.personId!} />,
  },
  {
    pattern: '#/organizations/:organizationId',
    page: 'organization',
    nav: 'organizations',
    screen: ({ state }) => (
      <OrganizationDetailPage key={state.organizationId} organizationId={state.organizationId!} />
    ),
  },
  { pattern: '#/followups', page: 'followups', nav: 'followups', screen: () => <FollowUpPage /> },
  { pattern: '#/resources', page: 'resources', nav: 'resources', screen: () => <ResourceMatchingPage /> },
  {
    pattern: '#/projects?',
    page: 'projects',
    nav: 'projects',
    // The selected identifier is taken as it stands in the hash.
    query: (_params, raw) => workspaceQuery(raw),
    screen: ({ state }) => (
      <ProjectWorkspacePage
        key={`${state.scope}:${state.selectedProjectId}`}
        scope={state.scope}
        selectedId={state.selectedProjectId}
      />
    ),
  },
  { pattern: '#/projects', page: 'projects', nav: 'projects', screen: () => <ProjectWorkspacePage key="projects" /> },
  { pattern: '#/organizations', page: 'organizations', nav: 'organizations', screen: () => <OrganizationsPage /> },
  { pattern: '#/people', page: 'people', nav: 'people', screen: () => <PeoplePage /> },
  // Anything else, also an empty hash and "#/overview".
  { pattern: '*', page: 'overview', nav: 'overview', href: '#/overview', screen: () => <NetworkPage /> },
];

const FALLBACK = ROUTES[ROUTES.length - 1]!;

/** The row and page state for a hash. */
export function resolveRoute(hash: string): { row: RouteRow; state: PageState } {
  return matchRoute(ROUTES, hash) ?? { row: FALLBACK, state: { page: FALLBACK.page } };
}

export function parseRoute(hash: string): PageState {
  return resolveRoute(hash).state;
}

/** The sidebar entry marked current for a page, if any. */
export function activeViewFor(page: Page): View | undefined {
  return ROUTES.find((row) => row.page === page)?.nav;
}

interface LinkArgs {
  person: [personId: string];
  organization: [organizationId: string];
  project: [projectId: string];
  projects: [query?: { scope?: ProjectScope; selected?: string }];
}

const PARAM_OF: Partial<Record<Page, RouteParam>> = {
  person: 'personId',
  organization: 'organizationId',
  project: 'projectId',
};

/**
 * The link to a page: `hrefFor('person', id)` is "#/people/{id}",
 * `hrefFor('projects', { scope: 'archived', selected: id })` the projects
 * list with a query, `hrefFor('overview')` "#/overview".
 */
export function hrefFor<P extends Page>(
  page: P,
  ...args: P extends keyof LinkArgs ? LinkArgs[P] : []
): string {
  const [arg] = args as unknown[];
  const row = ROUTES.find((r) => r.page === page)!;
  const param = PARAM_OF[page];
  if (param) return fillPattern(row, { [param]: arg as string });
  return fillPattern(row, {}, (arg as Record<string, string | undefined> | undefined) ?? {});
}

/** Shows the page behind `href` (sets the hash). */
export function navigateTo(href: string): void {
  window.location.hash = href;
}

/** The person a quick record should start with on the current hash. */
export function personIdFromHash(hash: string): string | undefined {
  const { state } = resolveRoute(hash);
  return state.page === 'person' ? state.personId : undefined;
}

/** The hash a sidebar destination navigates to. */
export function hashForView(view: View): string {
  return hrefFor(view);
}
