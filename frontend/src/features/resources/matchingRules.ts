// Rules of the resource matching screen, kept apart from rendering: the
// resource filter and its options, what the three columns show for a
// workspace, the tag input, the texts of dates, and the records the two
// drawers send. Every function is pure; "now" is a parameter where it matters.

import type {
  IntroductionInput,
  PathNode,
  PathStep,
  Resource,
  ResourceCandidate,
  ResourceSaveInput,
  ResourceWorkspace,
} from '../../bridge/records';

// ---- Value sets and fixed choices ------------------------------------------

export const RESOURCE_TYPES = [
  { value: 'demand', label: '需求' },
  { value: 'supply', label: '供给' },
] as const;

export const RESOURCE_STATUSES = [
  { value: 'active', label: '进行中' },
  { value: 'matched', label: '已匹配' },
  { value: 'closed', label: '已关闭' },
] as const;

/** Industries the create drawer offers; the value is the label. */
export const INDUSTRY_CHOICES = ['建筑工程', '工程设计', '城市建设', '产业园区', '金融服务', '专业服务', '其他行业'] as const;

export const CONTACT_METHODS = [
  { value: 'wechat', label: '微信引荐' },
  { value: 'phone', label: '电话沟通' },
  { value: 'meeting', label: '线下会面' },
] as const;

/** Purposes of an introduction; the label itself is sent. */
export const INTRODUCTION_PURPOSES = ['安排方案交流', '确认需求与条件', '建立初步联系', '邀请线下会谈'] as const;

export const TITLE_LIMIT = 120;
export const DESCRIPTION_LIMIT = 500;
export const ACTION_LIMIT = 200;
export const NOTES_LIMIT = 500;
export const MAX_TAGS = 8;
export const MAX_TAG_LENGTH = 24;

export const LOAD_FAILED_TEXT = '资源匹配数据暂时无法加载，请稍后重试。';
export const NO_SELECTION_TEXT = '选择或新增资源后开始匹配';
export const NO_CANDIDATES_TEXT = '暂无符合条件的联系人';

/** Card and drawer label of a resource type: anything but "demand" reads as an offer. */
export function typeLabel(type: string): string {
  return type === 'demand' ? '需求' : '供给';
}

/** Label of a resource status; an unknown value is shown as it stands. */
export function statusLabel(status: string): string {
  return RESOURCE_STATUSES.find((s) => s.value === status)?.label ?? status;
}

// ---- Filters ---------------------------------------------------------------

export interface ResourceFilters {
  query: string;
  /** "all", "demand" or "supply". */
  type: string;
  industry: string;
  region: string;
  status: string;
}

export const DEFAULT_FILTERS: Readonly<ResourceFilters> = {
  query: '',
  type: 'all',
  industry: 'all',
  region: 'all',
  status: 'all',
};

/**
 * The text a search runs over: the fields joined with no separator, so a
 * query may span the end of one field and the start of the next.
 */
function searchText(resource: Resource): string {
  return [
    resource.title,
    resource.description,
    resource.industry,
    resource.region,
    resource.ownerName,
    ...(resource.tags ?? []),
  ]
    .join('')
    .toLocaleLowerCase();
}

/** Resources passing every filter, in the workspace's order. */
export function filterResources(resources: ReadonlyArray<Resource> | null, filters: ResourceFilters): Resource[] {
  const query = filters.query.trim().toLocaleLowerCase();
  const passes = (choice: string, value: string) => choice === 'all' || choice === value;
  return (resources ?? []).filter(
    (r) =>
      (query === '' || searchText(r).includes(query)) &&
      passes(filters.type, r.type) &&
      passes(filters.industry, r.industry) &&
      passes(filters.region, r.region) &&
      passes(filters.status, r.status),
  );
}

// Made on first use: a Chinese collator loads large tables, which the start of
// the interface should not pay for.
let zhCollator: Intl.Collator | undefined;
const zhCompare = (a: string, b: string) => (zhCollator ??= new Intl.Collator('zh-CN')).compare(a, b);

/** Distinct non-empty values of a field over all resources, in Chinese collation order. */
export function filterOptions(resources: ReadonlyArray<Resource> | null, field: 'industry' | 'region'): string[] {
  const values = new Set<string>();
  for (const r of resources ?? []) if (r[field]) values.add(r[field]);
  return [...values].sort(zhCompare);
}

/**
 * The resource to load after the filters changed: the first filtered one when
 * the filtered list is not empty and no longer holds the selected resource;
 * otherwise none (an empty result keeps the old selection, hidden).
 */
export function resourceToLoadAfterFilter(
  workspace: ResourceWorkspace | undefined,
  filters: ResourceFilters,
): string | undefined {
  if (!workspace) return undefined;
  const filtered = filterResources(workspace.resources, filters);
  if (filtered.length === 0) return undefined;
  if (filtered.some((r) => r.id === workspace.selectedResourceId)) return undefined;
  return filtered[0]!.id;
}

// ---- What the columns show --------------------------------------------------

export interface MatchingView {
  filtered: Resource[];
  /** Id of the resource drawn as selected, or empty when it is filtered away. */
  shownResourceId: string;
  candidates: ResourceCandidate[];
  candidatesEmptyText: string;
  selectedCandidate: ResourceCandidate | undefined;
  /** The selected resource, filtered or not: the subject of an introduction. */
  introductionResource: Resource | undefined;
}

export function deriveView(
  workspace: ResourceWorkspace | undefined,
  filters: ResourceFilters,
  selectedCandidateId: string,
): MatchingView {
  const filtered = filterResources(workspace?.resources ?? null, filters);
  const selectedId = workspace?.selectedResourceId ?? '';
  const shown = selectedId !== '' && filtered.some((r) => r.id === selectedId);
  const candidates = shown ? (workspace?.candidates ?? []) : [];
  return {
    filtered,
    shownResourceId: shown ? selectedId : '',
    candidates,
    candidatesEmptyText: shown ? NO_CANDIDATES_TEXT : NO_SELECTION_TEXT,
    selectedCandidate: candidates.find((c) => c.id === selectedCandidateId),
    introductionResource: selectedId ? workspace?.resources?.find((r) => r.id === selectedId) : undefined,
  };
}

/** The first `limit` distinct non-empty entries, in order. */
export function firstDistinct(values: ReadonlyArray<string> | null | undefined, limit: number): string[] {
  const out: string[] = [];
  for (const v of values ?? []) {
    if (out.length >= limit) break;
    if (v && !out.includes(v)) out.push(v);
  }
  return out;
}

/** Chips of a resource card: type label, industry, then the tags; at most three, distinct. */
export function resourceChips(resource: Resource): string[] {
  return firstDistinct([typeLabel(resource.type), resource.industry, ...(resource.tags ?? [])], 3);
}

/** Non-empty parts joined with " · ". */
export function joinDot(...parts: Array<string | null | undefined>): string {
  return parts.filter((p): p is string => Boolean(p)).join(' · ');
}

export type PathItem =
  | { kind: 'node'; key: string; node: PathNode }
  | { kind: 'step'; key: string; label: string; verified: boolean };

/** Node, step, node, …: step n follows node n when it exists. */
export function pathItems(
  nodes: ReadonlyArray<PathNode> | null | undefined,
  steps: ReadonlyArray<PathStep> | null | undefined,
): PathItem[] {
  const out: PathItem[] = [];
  (nodes ?? []).forEach((node, i) => {
    out.push({ kind: 'node', key: `n${i}`, node });
    const step = steps?.[i];
    if (step) out.push({ kind: 'step', key: `s${i}`, label: step.label, verified: step.verified });
  });
  return out;
}

// ---- Dates -------------------------------------------------------------------

function two(n: number): string {
  return String(n).padStart(2, '0');
}

function readDate(text: string | null | undefined): Date | undefined {
  if (!text) return undefined;
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? undefined : new Date(ms);
}

/** "今天 HH:mm" on today's local day, else "MM-DD HH:mm"; "时间未知" when unreadable. */
export function formatResourceUpdated(text: string | null | undefined, now: Date = new Date()): string {
  const d = readDate(text);
  if (!d) return '时间未知';
  const time = `${two(d.getHours())}:${two(d.getMinutes())}`;
  const today =
    d.getFullYear() === now.getFullYear() && d.getMonth() === now.getMonth() && d.getDate() === now.getDate();
  return today ? `今天 ${time}` : `${two(d.getMonth() + 1)}-${two(d.getDate())} ${time}`;
}

/** Local "MM-DD" of an interaction, "--" when unreadable. */
export function interactionDate(text: string | null | undefined): string {
  const d = readDate(text);
  return d ? `${two(d.getMonth() + 1)}-${two(d.getDate())}` : '--';
}

/** 48 hours from now, then 10:00 local time on that day. */
export function defaultPlanTime(now: Date = new Date()): Date {
  const d = new Date(now.getTime() + 48 * 60 * 60 * 1000);
  d.setHours(10, 0, 0, 0);
  return d;
}

// ---- Create drawer -------------------------------------------------------------

/**
 * The tags after the tag box's text is taken (Enter or leaving the box). The
 * box is cleared in every case; the text is added only when it is non-blank,
 * new, and fewer than the maximum exist, cut to the longest tag allowed.
 */
export function addTag(tags: ReadonlyArray<string>, text: string): string[] {
  const tag = text.trim();
  if (tag === '' || tags.includes(tag) || tags.length >= MAX_TAGS) return [...tags];
  return [...tags, Array.from(tag).slice(0, MAX_TAG_LENGTH).join('')];
}

export interface ResourceForm {
  type: string;
  title: string;
  description: string;
  industry: string;
  region: string;
  status: string;
  /** Empty: the signed-in member. */
  ownerPersonId: string;
  tags: string[];
}

export function emptyResourceForm(): ResourceForm {
  return {
    type: 'demand',
    title: '',
    description: '',
    industry: '',
    region: '',
    status: 'active',
    ownerPersonId: '',
    tags: [],
  };
}

export interface ResourceFormErrors {
  title?: string;
  description?: string;
}

/** Both messages at once, each under its field. */
export function validateResourceForm(form: ResourceForm): ResourceFormErrors {
  const errors: ResourceFormErrors = {};
  if (!form.title.trim()) errors.title = '请输入资源标题';
  if (!form.description.trim()) errors.description = '请输入详细说明';
  return errors;
}

export function buildSaveInput(form: ResourceForm): ResourceSaveInput {
  return {
    type: form.type,
    title: form.title.trim(),
    description: form.description.trim(),
    industry: form.industry.trim(),
    region: form.region.trim(),
    status: form.status,
    ownerPersonId: form.ownerPersonId,
    tags: [...form.tags],
  };
}

/** Counter of a text area, in UTF-16 code units as the box's own limit counts. */
export function counterText(text: string, limit: number): string {
  return `${text.length} / ${limit}`;
}

// ---- Introduction drawer --------------------------------------------------------

/** "需求 · 建筑工程"; "未分类" without an industry. */
export function introductionResourceLine(resource: Resource): string {
  return `${typeLabel(resource.type)} · ${resource.industry || '未分类'}`;
}

export function publisherLine(resource: Resource): string {
  return `发布人 ${resource.ownerName} · ${resource.region || '地区未录入'}`;
}

/** The path's names joined by arrows, and the label of its last step ("已记录关系" without one). */
export function introductionPath(candidate: ResourceCandidate): { names: string; label: string } {
  const nodes = candidate.pathNodes ?? [];
  const steps = candidate.pathSteps ?? [];
  return {
    names: nodes.map((n) => n.name).join('  →  '),
    label: steps.length > 0 ? steps[steps.length - 1]!.label : '已记录关系',
  };
}

export function defaultActionTitle(ownerName: string, candidateName: string): string {
  return `联系${ownerName}，引荐${candidateName}并安排消防方案交流`;
}

export interface IntroductionForm {
  contactMethod: string;
  purpose: string;
  title: string;
  /** Local date-and-time input value. */
  scheduledAt: string;
  notes: string;
}

export function buildIntroductionInput(
  resourceId: string,
  candidateId: string,
  form: IntroductionForm,
  scheduledAtRfc3339: string,
): IntroductionInput {
  return {
    resourceId,
    candidatePersonId: candidateId,
    contactMethod: form.contactMethod,
    purpose: form.purpose,
    title: form.title.trim(),
    scheduledAt: scheduledAtRfc3339,
    ownerName: '我',
    notes: form.notes.trim(),
  };
}
