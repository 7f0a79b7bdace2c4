// Forms of the project drawers: defaults, checks and the records they send.
// Date inputs hold local texts ("YYYY-MM-DD", "HH:MM", "YYYY-MM-DDTHH:MM");
// records carry RFC 3339 UTC texts with milliseconds.

import type {
  DirectoryOption,
  ProjectArchiveInput,
  ProjectCreateInput,
  ProjectCreateOptions,
  ProjectDetail,
  ProjectProgressInput,
  ProjectUpdateInput,
  ResourceOption,
} from '../../bridge/records';
import { localDateTimeValue } from '../../bridge/helpers';
import { localToUtc } from '../../lib/dates';
import { parseInstant } from './projectFormat';

export const ME = '我';
export const ME_CHOICE_LABEL = '我（当前用户）';

/** How a person choice is written: "我" as "我（当前用户）". */
export function personChoiceLabel(name: string): string {
  return name === ME ? ME_CHOICE_LABEL : name;
}

function pad(value: number): string {
  return String(value).padStart(2, '0');
}

/** Local "YYYY-MM-DD", the value a date input expects. */
export function localDayValue(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The local date-and-time input value of an RFC 3339 text, empty when none. */
export function toLocalInput(text: string | null | undefined): string {
  const date = parseInstant(text);
  return date ? localDateTimeValue(date) : '';
}

/** `date` moved by whole local calendar days, keeping its time of day. */
function addDays(date: Date, days: number): Date {
  const out = new Date(date.getTime());
  out.setDate(out.getDate() + days);
  return out;
}

/** Distinct non-empty names in the order given. */
export function distinctNames(names: readonly (string | null | undefined)[]): string[] {
  return [...new Set(names.filter((name): name is string => !!name))];
}

export type Errors<K extends string> = Partial<Record<K, string>>;

export function hasErrors(errors: Errors<string>): boolean {
  return Object.values(errors).some(Boolean);
}

// ---- Create -----------------------------------------------------------

export interface CreateForm {
  name: string;
  organizationId: string;
  sourceResourceId: string;
  ownerPersonId: string;
  stage: string;
  status: string;
  nextActionOwnerName: string;
  nextActionTitle: string;
  plannedDate: string;
  plannedTime: string;
  notes: string;
}

export function createFormDefaults(now: Date = new Date()): CreateForm {
  return {
    name: '',
    organizationId: '',
    sourceResourceId: '',
    ownerPersonId: '',
    stage: 'lead',
    status: 'active',
    nextActionOwnerName: ME,
    nextActionTitle: '',
    plannedDate: localDayValue(addDays(now, 2)),
    plannedTime: '10:00',
    notes: '',
  };
}

export type CreateField = 'name' | 'plannedDate';

/**
 * A blank name is refused. A next-action title with no planned date cannot
 * form a planned time, so the date is asked for rather than sending a next
 * action the service would refuse.
 */
export function checkCreate(form: CreateForm): Errors<CreateField> {
  const errors: Errors<CreateField> = {};
  if (!form.name.trim()) errors.name = '请输入项目名称';
  if (form.nextActionTitle.trim() && !form.plannedDate) errors.plannedDate = '请选择计划日期';
  return errors;
}

/** The planned time is read as local time (10:00 when empty); no title, no time. */
export function createInput(form: CreateForm): ProjectCreateInput {
  const title = form.nextActionTitle.trim();
  return {
    name: form.name.trim(),
    organizationId: form.organizationId,
    sourceResourceId: form.sourceResourceId,
    ownerPersonId: form.ownerPersonId,
    stage: form.stage,
    status: form.status,
    nextActionTitle: title,
    nextActionAt: title && form.plannedDate ? localToUtc(`${form.plannedDate}T${form.plannedTime || '10:00'}`) : '',
    nextActionOwnerName: form.nextActionOwnerName || ME,
    notes: form.notes.trim(),
  };
}

// ---- Edit -------------------------------------------------------------

export interface EditForm {
  name: string;
  organizationId: string;
  sourceResourceId: string;
  ownerPersonId: string;
  goal: string;
  stage: string;
  status: string;
  nextActionTitle: string;
  nextActionAt: string;
  nextActionOwnerName: string;
  notes: string;
}

export function editFormFrom(detail: ProjectDetail): EditForm {
  return {
    name: detail.name,
    organizationId: detail.organizationId,
    sourceResourceId: detail.sourceResourceId,
    ownerPersonId: detail.ownerPersonId,
    goal: detail.goal,
    stage: detail.stage,
    status: detail.status,
    nextActionTitle: detail.nextActionTitle,
    nextActionAt: toLocalInput(detail.nextActionAt),
    nextActionOwnerName: detail.nextActionOwnerName || ME,
    notes: detail.notes,
  };
}

export interface EditChoices {
  organizations: DirectoryOption[];
  resources: ResourceOption[];
  people: DirectoryOption[];
}

/**
 * The loaded choices, with the project's current organization, owner and
 * source resource put first when the options no longer list them, so that
 * saving unchanged keeps them.
 */
export function editChoices(options: ProjectCreateOptions | undefined, detail: ProjectDetail): EditChoices {
  const organizations = [...(options?.organizations ?? [])];
  const resources = [...(options?.resources ?? [])];
  const people = [...(options?.people ?? [])];
  if (detail.organizationId && !organizations.some((o) => o.id === detail.organizationId)) {
    organizations.unshift({ id: detail.organizationId, name: detail.organizationName });
  }
  if (detail.ownerPersonId && !people.some((p) => p.id === detail.ownerPersonId)) {
    people.unshift({ id: detail.ownerPersonId, name: detail.ownerName });
  }
  if (detail.sourceResourceId && !resources.some((r) => r.id === detail.sourceResourceId)) {
    resources.unshift({
      id: detail.sourceResourceId,
      title: detail.sourceResourceTitle,
      type: detail.sourceResourceType || 'demand',
    });
  }
  return { organizations, resources, people };
}

/** "我", the form's current next-action owner, then the people, once each. */
export function editOwnerNames(form: EditForm, people: readonly DirectoryOption[]): string[] {
  return distinctNames([ME, form.nextActionOwnerName, ...people.map((p) => p.name)]);
}

export type EditField = 'name' | 'nextActionTitle' | 'nextActionAt';

export function checkEdit(form: EditForm): Errors<EditField> {
  const errors: Errors<EditField> = {};
  const title = form.nextActionTitle.trim();
  if (!form.name.trim()) errors.name = '请输入项目名称';
  if (form.nextActionAt && !title) errors.nextActionTitle = '请输入下一步行动事项';
  if (title && !form.nextActionAt) errors.nextActionAt = '请选择下一步行动时间';
  return errors;
}

export function updateInput(projectId: string, form: EditForm): ProjectUpdateInput {
  return {
    projectId,
    name: form.name.trim(),
    organizationId: form.organizationId,
    sourceResourceId: form.sourceResourceId,
    ownerPersonId: form.ownerPersonId,
    goal: form.goal.trim(),
    stage: form.stage,
    status: form.status,
    nextActionTitle: form.nextActionTitle.trim(),
    nextActionAt: localToUtc(form.nextActionAt),
    nextActionOwnerName: form.nextActionOwnerName,
    notes: form.notes.trim(),
  };
}

// ---- Progress ---------------------------------------------------------

export interface ProgressForm {
  channel: string;
  occurredAt: string;
  actorName: string;
  title: string;
  summary: string;
  stage: string;
  status: string;
  scheduleNext: boolean;
  nextActionTitle: string;
  nextActionAt: string;
  nextActionOwnerName: string;
}

type ProjectHead = Pick<
  ProjectDetail,
  'stage' | 'status' | 'ownerName' | 'nextActionOwnerName' | 'connectorName' | 'candidateName'
>;

/** Now for the progress, and the next action proposed two days ahead at 15:00. */
export function progressFormDefaults(project: ProjectHead, now: Date = new Date()): ProgressForm {
  const next = addDays(now, 2);
  next.setHours(15, 0, 0, 0);
  return {
    channel: 'wechat',
    occurredAt: localDateTimeValue(now),
    actorName: ME,
    title: '',
    summary: '',
    stage: project.stage,
    status: project.status,
    scheduleNext: true,
    nextActionTitle: '',
    nextActionAt: localDateTimeValue(next),
    nextActionOwnerName: project.nextActionOwnerName || ME,
  };
}

/** Choices of "记录人" and "负责人". */
export function progressPeople(project: ProjectHead): string[] {
  return distinctNames([
    ME,
    project.ownerName,
    project.nextActionOwnerName,
    project.connectorName,
    project.candidateName,
  ]);
}

export type ProgressField = 'occurredAt' | 'title' | 'summary' | 'nextActionTitle' | 'nextActionAt';

export function checkProgress(form: ProgressForm): Errors<ProgressField> {
  const errors: Errors<ProgressField> = {};
  if (!form.occurredAt) errors.occurredAt = '请选择进展时间';
  if (!form.title.trim()) errors.title = '请输入进展标题';
  if (!form.summary.trim()) errors.summary = '请输入进展内容';
  if (form.scheduleNext && !form.nextActionTitle.trim()) errors.nextActionTitle = '请输入下一步行动事项';
  if (form.scheduleNext && !form.nextActionAt) errors.nextActionAt = '请选择下一步行动时间';
  return errors;
}

export function progressInput(projectId: string, form: ProgressForm): ProjectProgressInput {
  return {
    projectId,
    channel: form.channel,
    occurredAt: localToUtc(form.occurredAt),
    actorName: form.actorName,
    title: form.title.trim(),
    summary: form.summary.trim(),
    stage: form.stage,
    status: form.status,
    scheduleNext: form.scheduleNext,
    nextActionTitle: form.scheduleNext ? form.nextActionTitle.trim() : '',
    nextActionAt: form.scheduleNext ? localToUtc(form.nextActionAt) : '',
    nextActionOwnerName: form.scheduleNext ? form.nextActionOwnerName : '',
  };
}

export function progressHint(scheduleNext: boolean): string {
  return scheduleNext
    ? '保存后将新增一条推进记录，并同步更新项目阶段、状态和下一步行动。'
    : '保存后将新增一条推进记录，并清除已完成的下一步行动。';
}

// ---- Archive ----------------------------------------------------------

export interface ArchiveForm {
  conclusion: string;
  reason: string;
  finalResult: string;
  closedOn: string;
  ownerName: string;
}

export function archiveFormDefaults(now: Date = new Date()): ArchiveForm {
  return { conclusion: 'completed', reason: '', finalResult: '', closedOn: localDayValue(now), ownerName: ME };
}

export function archiveOwnerNames(ownerName: string): string[] {
  return distinctNames([ME, ownerName]);
}

/** One message at a time, shown under "关闭说明". */
export function checkArchive(form: ArchiveForm): string {
  if (!form.reason.trim()) return '请输入关闭说明';
  if (!form.closedOn) return '请选择关闭日期';
  return '';
}

/**
 * The closing day travels as 12:00 local time in UTC: for every offset from
 * −11 to +12 hours that instant falls on the chosen calendar day in UTC too.
 */
export function archiveInput(projectId: string, form: ArchiveForm): ProjectArchiveInput {
  return {
    projectId,
    conclusion: form.conclusion,
    reason: form.reason.trim(),
    finalResult: form.finalResult.trim(),
    closedAt: localToUtc(`${form.closedOn}T12:00:00`),
    ownerName: form.ownerName || ME,
  };
}
