// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ContactAccessRecord, ContactField } from '../../bridge/records';
import { actionTexts, filterApprovals, ownerOptions, requestError, requesterTone, toggleField } from './contactAccessRules';

function record(id: string, requesterName: string, personName: string, ownerName: string): ContactAccessRecord {
  return {
    id,
    personId: `p-${id}`,
    personName,
    personCompany: '',
    personRole: '',
    requesterUserId: 'u',
    requesterName,
    ownerUserId: 'o',
    ownerName,
    fields: ['phone'],
    reason: '项目合作需要',
    status: 'pending',
    createdAt: '',
    decidedAt: '',
    canProcess: true,
    requesterUsername: 'x',
  };
}

describe('request drawer checks', () => {
  it.each<[ContactField[], string, string]>([
    [[], 'abc', '请选择需要查看的联系方式'],
    [[], '足够长的申请原因', '请选择需要查看的联系方式'],
    [['phone'], '  四个字符  ', '申请原因至少需要 5 个字符'],
    [['phone'], ' 五个字符呀 ', ''],
    [['email'], 'abcd', '申请原因至少需要 5 个字符'],
  ])('%j with %j → %j', (fields, reason, error) => {
    expect(requestError(fields, reason)).toBe(error);
  });

  it.each<[ContactField[], ContactField, ContactField[]]>([
    [['phone', 'wechat', 'email'], 'wechat', ['phone', 'email']],
    [['phone', 'email'], 'wechat', ['phone', 'email', 'wechat']],
    [[], 'email', ['email']],
  ])('toggling %j with %s', (chosen, field, result) => {
    expect(toggleField(chosen, field)).toEqual(result);
  });
});

describe('approvals filter', () => {
  const pending = [record('1', 'Alice 王', '张三', '林管理'), record('2', '赵成员', 'BOB 李', ''), record('3', '钱', '孙', '周负责')];
  const grants = [record('4', '吴', '郑', '林管理'), record('5', '冯', '陈', '何负责')];

  it.each([
    ['', 'all', ['1', '2', '3']],
    ['  alice ', 'all', ['1']],
    ['bob', 'all', ['2']],
    ['张三', 'all', ['1']],
    ['', '周负责', ['3']],
    ['alice', '周负责', []],
  ])('search %j, owner %s', (search, owner, ids) => {
    expect(filterApprovals(pending, search, owner).map((r) => r.id)).toEqual(ids);
  });

  it('offers distinct non-empty owners, pending first', () => {
    expect(ownerOptions(pending, grants).map((o) => o.label)).toEqual(['全部负责人', '林管理', '周负责', '何负责']);
  });

  it.each([
    ['王小明', 3],
    ['Alice', 0],
    ['', 0],
  ])('requester %j has tone %d', (name, tone) => {
    expect(requesterTone(name)).toBe(tone);
  });

  it.each([
    ['approve', '同意 赵成员 查看联系方式', '确认同意', false],
    ['reject', '拒绝 赵成员 的查看申请', '确认拒绝', true],
    ['revoke', '撤销 赵成员 的联系方式授权', '确认撤销', true],
  ] as const)('%s dialog texts', (action, title, confirm, dangerous) => {
    expect(actionTexts(action, '赵成员')).toMatchObject({ title, confirm, dangerous });
  });
});
