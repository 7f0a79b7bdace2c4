// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { TeamMember } from '../../bridge/records';
import { RequestError } from '../../bridge/requestError';
import {
  actionRequest,
  badgeTone,
  createFormError,
  createInputOf,
  blankCreateForm,
  dialogTexts,
  filterMembers,
  initialDirectory,
  lastSeenText,
  memberCounts,
  memberErrorText,
  memberSubtitle,
  menuItems,
} from './teamRules';

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).toISOString();
const NOW = new Date(2026, 2, 10, 9, 15);

function member(userId: string, fields: Partial<TeamMember> = {}): TeamMember {
  return {
    userId,
    displayName: userId,
    username: userId,
    role: 'member',
    status: 'active',
    createdAt: local(2026, 1, 5, 10),
    mustChangePassword: false,
    ...fields,
  };
}

const team = [
  member('u1', { displayName: '林澜', username: 'lin.lan', role: 'admin' }),
  member('u2', { displayName: 'Zhou Ming', username: 'ZhouM' }),
  member('u3', { displayName: '陈思', username: 'chensi', status: 'disabled' }),
  member('u4', { displayName: '王五', username: 'wangwu', role: 'admin', status: 'disabled' }),
];

describe('memberErrorText', () => {
  it.each([
    ['a service message shown by itself', new Error('必须保留至少一名启用中的管理员'), '必须保留至少一名启用中的管理员'],
    ['a contained message, earlier entries win', new Error('团队成员不存在；没有团队成员管理权限'), '没有团队成员管理权限'],
    ['a plain string', '该用户名已被使用', '该用户名已被使用'],
    ['an unknown message', new Error('磁盘已满'), '操作未完成，请稍后重试'],
    ['a coded time-out', '[CV_TIMEOUT]', '操作未完成，请稍后重试'],
    ['nothing', undefined, '操作未完成，请稍后重试'],
  ])('%s', (_, error, text) => {
    expect(memberErrorText(error)).toBe(text);
  });

  it('a recognised coded failure still shows the fallback, not its title', () => {
    expect(memberErrorText(new RequestError('CV_TIMEOUT'))).toBe('操作未完成，请稍后重试');
  });
});

describe('directory', () => {
  it('counts over the whole list, members being everyone who is not an administrator', () => {
    expect(memberCounts(team)).toEqual({ total: 4, admins: 2, members: 2, active: 2 });
    expect(memberCounts([])).toEqual({ total: 0, admins: 0, members: 0, active: 0 });
  });

  it.each([
    ['part of a user name in another letter case', { search: ' zhoum ' }, ['u2']],
    ['part of a display name in another letter case', { search: 'MING' }, ['u2']],
    ['a Chinese name', { search: '陈' }, ['u3']],
    ['role', { role: 'admin' as const }, ['u1', 'u4']],
    ['status', { status: 'disabled' as const }, ['u3', 'u4']],
    ['role and status together', { role: 'admin' as const, status: 'active' as const }, ['u1']],
    ['nothing', { search: 'nobody' }, []],
  ])('filters by %s', (_, change, ids) => {
    expect(filterMembers(team, { ...initialDirectory, ...change }).map((m) => m.userId)).toEqual(ids);
  });
});

describe('row texts', () => {
  it.each([
    ['never signed in', undefined, '尚未登录'],
    ['earlier today', local(2026, 3, 10, 0, 5), '今天 00:05'],
    ['23:50 yesterday', local(2026, 3, 9, 23, 50), '昨天 23:50'],
    ['last week', local(2026, 3, 3, 14, 0), '2026-03-03'],
    ['another year', local(2025, 12, 31, 8, 0), '2025-12-31'],
  ])('last seen %s', (_, at, text) => {
    expect(lastSeenText(at, NOW)).toBe(text);
  });

  it('yesterday across a month boundary', () => {
    expect(lastSeenText(local(2026, 2, 28, 22, 0), new Date(2026, 2, 1, 8))).toBe('昨天 22:00');
  });

  it('own row names the creator; others their join day', () => {
    expect(memberSubtitle(team[0]!, true)).toBe('团队创建者 · 你');
    expect(memberSubtitle(team[1]!, false)).toBe('2026-01-05 加入');
  });

  it('badge tone sums UTF-16 code units', () => {
    expect(badgeTone('a')).toBe(97 % 3);
    expect(badgeTone('ab')).toBe((97 + 98) % 3);
    expect(badgeTone('😀')).toBe((0xd83d + 0xde00) % 3);
  });
});

describe('menu and dialog', () => {
  it.each([
    [team[0]!, ['设为团队成员', '重置密码', '停用账号'], [false, false, true]],
    [team[2]!, ['设为管理员', '重置密码', '恢复账号'], [false, false, false]],
  ])('menu of %o', (m, labels, danger) => {
    expect(menuItems(m).map((i) => i.label)).toEqual(labels);
    expect(menuItems(m).map((i) => i.danger)).toEqual(danger);
  });

  it.each([
    [team[0]!, 'role', '将 林澜 设为团队成员', '确认修改角色', true, { op: 'role', input: { memberId: 'u1', role: 'member' } }],
    [team[1]!, 'role', '将 Zhou Ming 设为管理员', '确认修改角色', false, { op: 'role', input: { memberId: 'u2', role: 'admin' } }],
    [team[1]!, 'status', '停用 Zhou Ming 的账号', '确认停用', true, { op: 'status', input: { memberId: 'u2', status: 'disabled' } }],
    [team[2]!, 'status', '恢复 陈思 的账号', '确认恢复', false, { op: 'status', input: { memberId: 'u3', status: 'active' } }],
    [team[2]!, 'password', '重置 陈思 的密码', '确认重置', false, { op: 'password', input: { memberId: 'u3', password: 'new-pass-1', mustChangePassword: true } }],
  ] as const)('%o %s', (m, action, title, confirm, danger, request) => {
    expect(dialogTexts(m, action)).toMatchObject({ title, confirm, danger });
    expect(actionRequest(m, action, 'new-pass-1', true)).toEqual(request);
  });

  it('a reset password shorter than 8 characters stops before sending', () => {
    expect(actionRequest(team[2]!, 'password', '1234567', false)).toEqual({ error: '密码至少需要 8 个字符' });
  });
});

describe('create form', () => {
  const form = { ...blankCreateForm, displayName: '新同事', username: ' abc ', password: 'password1' };
  it.each([
    ['blank name', { displayName: '  ' }, '成员姓名不能为空'],
    ['two letters with blanks', { username: '  ab  ' }, '用户名需要 3 到 64 个字符'],
    ['seven-character password', { password: '1234567' }, '密码至少需要 8 个字符'],
    ['name checked first', { displayName: '', username: 'a', password: '' }, '成员姓名不能为空'],
    ['three letters with blanks pass', {}, null],
  ])('%s', (_, change, error) => {
    expect(createFormError({ ...form, ...change })).toBe(error);
  });

  it('sends every text exactly as typed', () => {
    expect(createInputOf(form)).toEqual({
      displayName: '新同事',
      username: ' abc ',
      password: 'password1',
      role: 'member',
      mustChangePassword: true,
    });
  });
});
