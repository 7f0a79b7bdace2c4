// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { RequestError } from '../bridge/requestError';
import { localToUtc, longDate, requestTimeText, waitingTimeText } from './dates';
import { failureText } from './failureText';
import { clampPage, pageButtons, pageCount, pageSlice } from './paging';
import { splitTags } from './text';

describe('paging', () => {
  it.each([
    [0, 1],
    [8, 1],
    [9, 2],
    [17, 3],
    [40, 5],
  ])('%d rows make %d pages of 8', (rows, pages) => {
    expect(pageCount(rows, 8)).toBe(pages);
  });

  it.each([
    [1, [1]],
    [4, [1, 2, 3, 4]],
    [5, [1, 2, 3, 'gap', 5]],
    [12, [1, 2, 3, 'gap', 12]],
  ])('%d pages show buttons %j', (count, buttons) => {
    expect(pageButtons(count)).toEqual(buttons);
  });

  it('shows the last page when the chosen one no longer exists', () => {
    const rows = Array.from({ length: 17 }, (_, i) => i);
    expect(pageSlice(rows, 3, 8)).toEqual([16]);
    expect(pageSlice(rows, 9, 8)).toEqual([16]);
    expect(clampPage(0, 17, 8)).toBe(1);
  });
});

describe('splitTags', () => {
  it.each([
    ['设计, 投资，  设计  客户', ['设计', '投资', '客户']],
    ['', []],
    [' ,，  ', []],
    ['A a A', ['A', 'a']],
    ['甲\u3000乙\t丙\n甲', ['甲', '乙', '丙']],
  ])('%j → %j', (text, tags) => {
    expect(splitTags(text)).toEqual(tags);
  });
});

describe('failureText', () => {
  it.each<[string, unknown, string]>([
    ['a coded failure', '[CV_TIMEOUT]', new RequestError('CV_TIMEOUT').message],
    ['a service message', new Error('团队成员不存在'), '团队成员不存在'],
    ['a plain text reason', '联系人不存在', '联系人不存在'],
    ['an error without text', new Error(''), '读取失败'],
    ['an empty text', '', '读取失败'],
    ['nothing', undefined, '读取失败'],
    ['an object without message', { code: 1 }, '读取失败'],
  ])('%s', (_name, error, text) => {
    expect(failureText(error, '读取失败')).toBe(text);
  });
});

describe('date texts', () => {
  const at = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s);

  it.each([
    ['', ''],
    ['不是日期', '不是日期'],
    [at(2026, 3, 5, 23, 59).toISOString(), '2026年3月5日'],
  ])('longDate(%j) = %j', (text, shown) => {
    expect(longDate(text)).toBe(shown);
  });

  const now = at(2026, 12, 16, 15, 0);
  it.each([
    [at(2026, 12, 16, 9, 5).toISOString(), '今天 09:05'],
    [at(2026, 12, 15, 21, 30).toISOString(), '12月15日 21:30'],
    [at(2025, 12, 16, 9, 5).toISOString(), '12月16日 09:05'],
    ['??', '时间未知'],
    ['', '时间未知'],
  ])('requestTimeText(%j) = %j', (text, shown) => {
    expect(requestTimeText(text, now)).toBe(shown);
  });

  const MIN = 60_000;
  it.each([
    [30_000, '等待 1 分钟'],
    [0, '等待 1 分钟'],
    [59 * MIN, '等待 59 分钟'],
    [60 * MIN, '等待 1 小时'],
    [(23 * 60 + 59) * MIN, '等待 23 小时'],
    [24 * 60 * MIN, '等待 1 天'],
    [49 * 60 * MIN, '等待 2 天'],
    [-1, '刚刚提交'],
  ])('waiting %d ms → %j', (elapsed, shown) => {
    const nowMs = now.getTime();
    expect(waitingTimeText(new Date(nowMs - elapsed).toISOString(), nowMs)).toBe(shown);
  });

  it('waiting for an unreadable time is "刚刚提交"', () => {
    expect(waitingTimeText('later', now.getTime())).toBe('刚刚提交');
  });

  it.each([
    ['2026-03-05T09:05', at(2026, 3, 5, 9, 5).toISOString()],
    ['2026-03-05', at(2026, 3, 5).toISOString()],
    ['2026-02-30T09:05', ''],
    ['', ''],
    ['09:05', ''],
  ])('localToUtc(%j) = %j', (text, utc) => {
    expect(localToUtc(text)).toBe(utc);
    if (utc) expect(utc).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
  });
});
