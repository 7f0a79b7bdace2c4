// Route machinery: how a row's pattern matches a hash and how a link is built
// from it. The rows themselves (pattern, page, navigation entry, screen) are
// the one table in routeTable.tsx; this module stays free of React so the
// matching rules are tested alone.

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

/** Identifier fields a pattern may name with ":field". */
export type RouteParam = 'personId' | 'organizationId' | 'projectId';

/**
 * What a route row must say for matching. `pattern` is the hash as written,
 * where ":personId" (or another RouteParam) stands for one or more
 * characters other than "/", taken as they stand (not decoded); a pattern
 * ending in "?" matches the hash followed by a query, read by `query`; "*"
 * matches anything. `href` is the link for a "*" row.
 */
export interface RoutePattern {
  pattern: string;
  page: Page;
  /** The sidebar entry marked current while this row is shown. */
  nav?: View;
  /**
   * Page state from the query: `params` decoded, `raw` the text after "?" as
   * it stands, for identifiers that are taken without decoding.
   */
  query?: (params: URLSearchParams, raw: string) => Partial<PageState>;
  href?: string;
}

interface Compiled {
  regex: RegExp;
  names: RouteParam[];
}

const compiled = new WeakMap<RoutePattern, Compiled>();

function escapeRegex(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function compile(row: RoutePattern): Compiled {
  let done = compiled.get(row);
  if (done) return done;
  const names: RouteParam[] = [];
  let source: string;
  if (row.pattern === '*') {
    source = '^.*$';
  } else if (row.pattern.endsWith('?')) {
    source = `^${escapeRegex(row.pattern)}`;
  } else {
    const parts = row.pattern.split(/(:[A-Za-z]+)/);
    source = `^${parts
      .map((part) => {
        if (part.startsWith(':')) {
          names.push(part.slice(1) as RouteParam);
          return '([^/]+)';
        }
        return escapeRegex(part);
      })
      .join('')}$`;
  }
  done = { regex: new RegExp(source), names };
  compiled.set(row, done);
  return done;
}

/** The first row matching `hash` and the page state it yields. */
export function matchRoute<R extends RoutePattern>(
  rows: ReadonlyArray<R>,
  hash: string,
): { row: R; state: PageState } | undefined {
  for (const row of rows) {
    const { regex, names } = compile(row);
    const match = regex.exec(hash);
    if (!match) continue;
    const state: PageState = { page: row.page };
    names.forEach((name, i) => {
      state[name] = match[i + 1]!;
    });
    if (row.query) {
      const at = hash.indexOf('?');
      const raw = at < 0 ? '' : hash.slice(at + 1);
      Object.assign(state, row.query(new URLSearchParams(raw), raw));
    }
    return { row, state };
  }
  return undefined;
}

/**
 * The link of a row: its pattern with every ":field" replaced by
 * `params[field]`, and `query` (entries with empty values left out, values
 * not encoded) after a "?" for a query row. Throws when a named field is
 * missing or empty, since such a link could never open the page it names.
 */
export function fillPattern(
  row: RoutePattern,
  params: Partial<Record<RouteParam, string>> = {},
  query: Record<string, string | undefined> = {},
): string {
  if (row.pattern === '*') return row.href ?? '#/';
  if (row.pattern.endsWith('?')) {
    // Values are written as they stand, as the query rows read identifiers.
    const text = Object.entries(query)
      .filter(([, value]) => value)
      .map(([key, value]) => `${key}=${value}`)
      .join('&');
    return text ? `${row.pattern}${text}` : row.pattern.slice(0, -1);
  }
  return row.pattern.replace(/:([A-Za-z]+)/g, (_all, name: string) => {
    const value = params[name as RouteParam];
    if (!value) throw new Error(`missing ${name} for ${row.pattern}`);
    return value;
  });
}

/** Text of the approvals badge, or undefined when no badge shows. */
export function pendingBadgeText(count: number): string | undefined {
  if (!(count > 0)) return undefined;
  return count > 99 ? '99+' : String(Math.trunc(count));
}
