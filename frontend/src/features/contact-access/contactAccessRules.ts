// Rules of the contact-access screens, kept apart from rendering: field
// labels, the request drawer's own checks, the approvals filter and owner
// options, and the texts of the action dialog.

import type { ContactAccessRecord, ContactField } from '../../bridge/records';

export { requestTimeText, waitingTimeText } from '../../lib/dates';

export const FIELD_LABELS: Readonly<Record<ContactField, string>> = { phone: '手机号', wechat: '微信', email: '邮箱' };
export const ALL_FIELDS: ReadonlyArray<ContactField> = ['phone', 'wechat', 'email'];
export const REASON_MIN = 5;

export function fieldLabel(field: string): string {
  return FIELD_LABELS[field as ContactField] ?? field;
}

/** Pressing a chosen field removes it; pressing another appends it at the end. */
export function toggleField(chosen: ReadonlyArray<ContactField>, field: ContactField): ContactField[] {
  return chosen.includes(field) ? chosen.filter((f) => f !== field) : [...chosen, field];
}

/**
 * The drawer's own check before sending: no field chosen comes first; then
 * a trimmed reason shorter than 5 UTF-16 units. "" when it may be sent.
 */
export function requestError(fields: ReadonlyArray<ContactField>, reason: string): string {
  if (fields.length === 0) return '请选择需要查看的联系方式';
  if (reason.trim().length < REASON_MIN) return '申请原因至少需要 5 个字符';
  return '';
}

export type ApprovalTab = 'pending' | 'grants';

/**
 * The records of a tab that pass the search (trimmed, lower-cased, within
 * the lower-cased requester or person name) and the owner filter ("all" or
 * the exact owner name); the service's order stays.
 */
export function filterApprovals(
  records: ReadonlyArray<ContactAccessRecord>,
  search: string,
  owner: string,
): ContactAccessRecord[] {
  const text = search.trim().toLowerCase();
  return records.filter(
    (record) =>
      (text === '' ||
        (record.requesterName ?? '').toLowerCase().includes(text) ||
        (record.personName ?? '').toLowerCase().includes(text)) &&
      (owner === 'all' || record.ownerName === owner),
  );
}

/** "全部负责人", then every distinct non-empty owner name over pending, then grants. */
export function ownerOptions(
  pending: ReadonlyArray<ContactAccessRecord>,
  grants: ReadonlyArray<ContactAccessRecord>,
): Array<{ value: string; label: string }> {
  const names = new Set<string>();
  for (const record of [...pending, ...grants]) if (record.ownerName) names.add(record.ownerName);
  return [{ value: 'all', label: '全部负责人' }, ...[...names].map((name) => ({ value: name, label: name }))];
}

/** Avatar tone of a requester: the name's length in UTF-16 units, modulo 5. */
export function requesterTone(name: string): number {
  return (name ?? '').length % 5;
}

export type ApprovalAction = 'approve' | 'reject' | 'revoke';

export interface ActionTexts {
  title: string;
  description: string;
  confirm: string;
  dangerous: boolean;
}

export function actionTexts(action: ApprovalAction, requesterName: string): ActionTexts {
  switch (action) {
    case 'approve':
      return {
        title: `同意 ${requesterName} 查看联系方式`,
        description: '授权生效后，成员可查看本次申请的字段，之后可随时撤销。',
        confirm: '确认同意',
        dangerous: false,
      };
    case 'reject':
      return {
        title: `拒绝 ${requesterName} 的查看申请`,
        description: '拒绝后不会向成员返回任何未授权联系方式。',
        confirm: '确认拒绝',
        dangerous: true,
      };
    case 'revoke':
      return {
        title: `撤销 ${requesterName} 的联系方式授权`,
        description: '撤销后，该成员再次打开联系人时只能看到脱敏值。',
        confirm: '确认撤销',
        dangerous: true,
      };
  }
}
