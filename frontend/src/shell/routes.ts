// The URL fragment decides which screen the frame shows. Parsing is a pure
// function of the hash so that back and forward through hashes just work.

export type Page =
  | 'overview'
  | 'people'
  | 'person'
  | 'organizations'
  | 'organization'
  | 'projects'
  | 'project'
  | 'followups'
  | 'resources'
  | 'team'
  | 'approvals';

export type ProjectScope = 'active' | 'archived';

export interface PageState {
  page: Page;
  personId?: string;
  organizationId?: string;
  projectId?: string;
  scope?: ProjectScope;
  selectedProjectId?: string;
}

/** Destinations of the sidebar. */
export type View = 'overview' | 'people' | 'organizations' | 'resources' | 'projects' | 'followups';

export const NAVIGATION: ReadonlyArray<{ view: View; label: string }> = [
  { view: 'overview', label: '关系总览' },
  { view: 'people', label: '人脉' },
  { view: 'organizations', label: '组织' },
  { view: 'resources', label: '资源匹配' },
  { view: 'projects', label: '项目' },
  { view: 'followups', label: '跟进' },
];

const PROJECT = /^#\/projects\/([^/]+)$/;
const PERSON = /^#\/people\/([^/]+)$/;
const ORGANIZATION = /^#\/organizations\/([^/]+)$/;

/** Page state for a hash; the first matching rule wins, anything else is the overview. */
export function parseRoute(hash: string): PageState {
  if (hash === '#/approvals') return { page: 'approvals' };
  if (hash === '#/team') return { page: 'team' };
  let match = PROJECT.exec(hash);
  if (match) return { page: 'project', projectId: match[1]! };
  match = PERSON.exec(hash);
  if (match) return { page: 'person', personId: match[1]! };
  match = ORGANIZATION.exec(hash);
  if (match) return { page: 'organization', organizationId: match[1]! };
  if (hash === '#/followups') return { page: 'followups' };
  if (hash === '#/resources') return { page: 'resources' };
  if (hash.startsWith('#/projects?')) {
    const query = new URLSearchParams(hash.slice(hash.indexOf('?') + 1));
    return {
      page: 'projects',
      scope: query.get('scope') === 'archived' ? 'archived' : 'active',
      selectedProjectId: query.get('selected') ?? '',
    };
  }
  if (hash === '#/projects') return { page: 'projects' };
  if (hash === '#/organizations') return { page: 'organizations' };
  if (hash === '#/people') return { page: 'people' };
  return { page: 'overview' };
}

/** The hash a sidebar destination navigates to. */
export function hashForView(view: View): string {
  return view === 'overview' ? '#/overview' : `#/${view}`;
}

/** The sidebar entry marked current for a page, if any. */
export function activeViewFor(page: Page): View | undefined {
  switch (page) {
    case 'person':
      return 'people';
    case 'organization':
      return 'organizations';
    case 'project':
      return 'projects';
    case 'team':
    case 'approvals':
      return undefined;
    default:
      return page;
  }
}

/** The person a quick record should start with on the current hash. */
export function personIdFromHash(hash: string): string | undefined {
  return PERSON.exec(hash)?.[1];
}

/** Text of the approvals badge, or undefined when no badge shows. */
export function pendingBadgeText(count: number): string | undefined {
  if (!(count > 0)) return undefined;
  return count > 99 ? '99+' : String(Math.trunc(count));
}
