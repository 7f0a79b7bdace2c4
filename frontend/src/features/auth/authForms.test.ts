// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { checkPasswordChange, checkSetup, checkSignIn } from './authForms';

describe('checkSignIn', () => {
  it.each([
    ['blank user name', '   ', 'secret', ['username']],
    ['empty password', 'anna', '', ['password']],
    ['both', '', '', ['username', 'password']],
  ])('%s', (_name, username, password, fields) => {
    expect(checkSignIn(username, password)).toEqual({ message: '请输入用户名和密码', fields });
  });

  it('accepts a blank-only password: it is sent as typed', () => {
    expect(checkSignIn('anna', ' ')).toBeUndefined();
  });
});

describe('checkSetup', () => {
  const valid = { workspaceName: '青禾', displayName: '林晓舟', username: 'lin', password: '12345678' };
  it.each([
    ['blank team and name: team first', { workspaceName: ' ', displayName: ' ' }, '团队名称不能为空'],
    ['blank name', { displayName: '\t' }, '姓名不能为空'],
    ['user name of 2 after trimming', { username: ' ab ' }, '用户名需要 3 到 64 个字符'],
    ['password of 7', { password: '1234567' }, '密码至少需要 8 个字符'],
  ])('%s', (_name, change, message) => {
    expect(checkSetup({ ...valid, ...change })?.message).toBe(message);
  });

  it('has no upper bound and counts characters, not code units', () => {
    expect(checkSetup({ ...valid, username: 'a'.repeat(200) })).toBeUndefined();
    expect(checkSetup({ ...valid, username: '𠀀𠀀' })?.message).toBe('用户名需要 3 到 64 个字符');
  });
});

describe('checkPasswordChange', () => {
  it.each([
    ['short new password', '1234567', '1234567', '新密码至少需要 8 个字符'],
    ['different confirmation', '12345678', '12345679', '两次输入的新密码不一致'],
  ])('%s', (_name, next, confirm, message) => {
    expect(checkPasswordChange(next, confirm)?.message).toBe(message);
  });

  it('accepts a matching password of 8', () => {
    expect(checkPasswordChange('12345678', '12345678')).toBeUndefined();
  });
});
