// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { RequestError, failureMessageTable, toRequestError } from './requestError';

describe('toRequestError', () => {
  const code49 = `CV_${'A'.repeat(49)}`;
  const code48 = `CV_${'A'.repeat(48)}`;

  it.each([
    ['plain coded text', '[CV_TIMEOUT]', 'CV_TIMEOUT'],
    ['text after the code', '[CV_FORBIDDEN] 403 from service', 'CV_FORBIDDEN'],
    ['"Error: " prefix', 'Error: [CV_CONNECTION_REFUSED]', 'CV_CONNECTION_REFUSED'],
    ['"Error:" without blank', 'Error:[CV_CANCELLED]', 'CV_CANCELLED'],
    ['Error object', new Error('[CV_SESSION_EXPIRED]'), 'CV_SESSION_EXPIRED'],
    ['object with message', { message: '[CV_RATE_LIMITED]' }, 'CV_RATE_LIMITED'],
    ['48 characters after CV_', `[${code48}]`, code48],
    ['underscores only', '[CV___]', 'CV___'],
  ])('recognises %s', (_name, reason, code) => {
    expect(toRequestError(reason)?.code).toBe(code);
  });

  it.each([
    ['code further inside the text', '保存失败：[CV_TIMEOUT]'],
    ['49 characters after CV_', `[${code49}]`],
    ['lower-case code', '[cv_timeout]'],
    ['digits in the code', '[CV_TIME0UT]'],
    ['empty code', '[CV_]'],
    ['no closing bracket', '[CV_TIMEOUT'],
    ['plain service message', '团队成员不存在'],
    ['leading blank without Error:', ' [CV_TIMEOUT]'],
    ['a number', 42],
    ['null', null],
    ['object without message', { code: 'CV_TIMEOUT' }],
  ])('does not recognise %s', (_name, reason) => {
    expect(toRequestError(reason)).toBeUndefined();
  });

  it('returns a RequestError unchanged', () => {
    const error = new RequestError('CV_FORBIDDEN');
    expect(toRequestError(error)).toBe(error);
  });
});

describe('RequestError', () => {
  it('shows title, hint and code on three lines', () => {
    const error = toRequestError('[CV_FORBIDDEN]')!;
    expect(error).toBeInstanceOf(Error);
    expect(error.name).toBe('RequestError');
    expect(error.message.split('\n')).toEqual([
      '没有执行此操作的权限',
      '请联系团队管理员或对应负责人。',
      '错误码：CV_FORBIDDEN',
    ]);
  });

  it('falls back for a well-formed code the table lacks', () => {
    expect(new RequestError('CV_SOMETHING_NEW').message).toBe(
      '请求未能完成\n请更新客户端；仍失败时将发生时间告知管理员。\n错误码：CV_SOMETHING_NEW',
    );
  });

  it('does not treat inherited object keys as codes', () => {
    expect(new RequestError('CV_CONSTRUCTOR').title).toBe('请求未能完成');
    expect(Object.keys(failureMessageTable)).not.toContain('constructor');
  });

  it('every table code is itself recognisable', () => {
    for (const code of Object.keys(failureMessageTable)) {
      expect(toRequestError(`[${code}]`)?.title, code).toBe(failureMessageTable[code]!.title);
    }
  });
});
