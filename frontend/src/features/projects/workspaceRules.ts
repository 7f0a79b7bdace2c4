// Filters and selection of the project workspace, free of rendering.

import type { ArchivedProject, Project, ProjectWorkspace } from '../../bridge/records';
import { parseInstant } from './projectFormat';

export const ALL = 'all';

export interface ProjectFilters {
  query: string;
  stage: string;
  owner: string;
  status: string;
}

export interface ArchivedFilters {
  query: string;
  conclusion: string;
  owner: string;
  period: string;
}

export const DEFAULT_PROJECT_FILTERS: ProjectFilters = { query: '', stage: ALL, owner: ALL, status: ALL };
export const DEFAULT_ARCHIVED_FILTERS: ArchivedFilters = { query: '', conclusion: ALL, owner: ALL, period: ALL };

function matchesQuery(query: string, fields: readonly string[]): boolean {
  const needle = query.trim().toLocaleLowerCase();
  if (!needle) return true;
  return fields.join(' ').toLocaleLowerCase().includes(needle);
}

const pass = (wanted: string, actual: string) => wanted === ALL || wanted === actual;

/** In-progress projects that pass every filter, in workspace order. */
export function filterProjects(projects: readonly Project[], filters: ProjectFilters): Project[] {
  return projects.filter(
    (p) =>
      matchesQuery(filters.query, [p.name, p.organizationName, p.sourceResourceTitle, p.ownerName]) &&
      pass(filters.stage, p.stage) &&
      pass(filters.owner, p.ownerName) &&
      pass(filters.status, p.status),
  );
}

const PERIOD_MONTHS: Record<string, number> = { month: 1, quarter: 3, year: 12 };

/**
 * Start of an archive period: `now` moved back whole calendar months in local
 * time, same day of month and time of day. A day the target month lacks runs
 * over into the next month, so on 31 March the last month starts on 2 March
 * in a leap year and on 3 March otherwise. Undefined for "all" and unknown
 * periods.
 */
export function periodStart(period: string, now: Date): Date | undefined {
  const months = PERIOD_MONTHS[period];
  if (months === undefined) return undefined;
  return new Date(
    now.getFullYear(),
    now.getMonth() - months,
    now.getDate(),
    now.getHours(),
    now.getMinutes(),
    now.getSeconds(),
    now.getMilliseconds(),
  );
}

/**
 * Archived projects that pass every filter, in workspace order. The owner
 * filter is the project's owner, not the member who archived it; a project
 * without a readable archiving time passes no period.
 */
export function filterArchivedProjects(
  projects: readonly ArchivedProject[],
  filters: ArchivedFilters,
  now: Date = new Date(),
): ArchivedProject[] {
  const start = periodStart(filters.period, now);
  return projects.filter((p) => {
    if (!matchesQuery(filters.query, [p.name, p.organizationName, p.ownerName, p.finalResult])) return false;
    if (!pass(filters.conclusion, p.conclusion) || !pass(filters.owner, p.ownerName)) return false;
    if (filters.period === ALL) return true;
    const archivedAt = parseInstant(p.archivedAt);
    return start !== undefined && archivedAt !== undefined && archivedAt.getTime() >= start.getTime();
  });
}

/** Distinct non-empty owner names, in order of first appearance. */
export function distinctOwners(rows: readonly { ownerName: string }[]): string[] {
  return [...new Set(rows.map((row) => row.ownerName).filter((name) => name !== ''))];
}

/** The selection kept when it is still listed, else the first listed id (empty for none). */
export function keepSelection(selectedId: string, rows: readonly { id: string }[]): string {
  if (selectedId && rows.some((row) => row.id === selectedId)) return selectedId;
  return rows[0]?.id ?? '';
}

export interface Selection {
  projectId: string;
  archivedId: string;
}

/**
 * Selection after a workspace arrives: the service's proposed project, and
 * the archived selection kept while that project is still archived.
 */
export function selectionAfterLoad(workspace: ProjectWorkspace, archivedId: string): Selection {
  return {
    projectId: workspace.selectedProjectId,
    archivedId: keepSelection(archivedId, workspace.archivedProjects ?? []),
  };
}

export interface WorkspaceQuery {
  scope: 'active' | 'archived';
  selectedProjectId: string;
}

/**
 * Scope and archived selection asked for by the query of a "#/projects?…"
 * hash. The identifier is taken as it stands, without percent-decoding.
 */
export function workspaceQuery(raw: string): WorkspaceQuery {
  const query: WorkspaceQuery = { scope: 'active', selectedProjectId: '' };
  for (const pair of raw.split('&')) {
    const eq = pair.indexOf('=');
    const key = eq < 0 ? pair : pair.slice(0, eq);
    const value = eq < 0 ? '' : pair.slice(eq + 1);
    if (key === 'scope') query.scope = value === 'archived' ? 'archived' : 'active';
    if (key === 'selected') query.selectedProjectId = value;
  }
  return query;
}
