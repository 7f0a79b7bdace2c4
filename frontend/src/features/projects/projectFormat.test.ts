// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  formatDay,
  formatMonthDayTime,
  formatNextActionCell,
  formatPlannedTime,
  formatUpdatedAgo,
} from './projectFormat';
import { stepStates } from './projectValues';

// Local wall-clock instants as the service would send them (UTC text).
const at = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).toISOString();
const NOW = new Date(2026, 4, 20, 14, 0);
const HOUR = 60 * 60 * 1000;
const ago = (hours: number) => new Date(NOW.getTime() - hours * HOUR).toISOString();

describe('date texts', () => {
  it.each([
    [formatDay, at(2026, 1, 5, 3, 4), '2026-01-05'],
    [formatDay, '', '--'],
    [formatMonthDayTime, at(2026, 1, 5, 3, 4), '01-05 03:04'],
    [formatMonthDayTime, at(2026, 12, 31, 23, 59), '12-31 23:59'],
    [formatMonthDayTime, '', '--'],
    [formatPlannedTime, at(2026, 7, 8, 9, 0), '07-08 09:00'],
    [formatPlannedTime, '', '暂无计划时间'],
    [formatPlannedTime, 'not a date', '暂无计划时间'],
  ])('%o(%s) is %s', (format, text, expected) => {
    expect(format(text)).toBe(expected);
  });

  it.each([
    ['30 h ago at risk', ago(30), 'risk', '已逾期 1 天'],
    ['50 h ago at risk', ago(50), 'risk', '已逾期 2 天'],
    ['30 h ago not at risk', ago(30), 'active', '05-19'],
    ['3 h ago today at risk', ago(3), 'risk', '今天'],
    ['later today', at(2026, 5, 20, 18, 0), 'follow_up', '今天'],
    ['tomorrow at risk', at(2026, 5, 21, 9, 0), 'risk', '05-21'],
    ['no date', '', 'risk', '--'],
  ])('next-action cell: %s', (_, text, status, expected) => {
    expect(formatNextActionCell(text, status, NOW)).toBe(expected);
  });

  it.each([
    ['', '暂无更新'],
    [ago(-1), '刚刚更新'],
    [new Date(NOW.getTime() - 59_000).toISOString(), '刚刚更新'],
    [ago(59 / 60), '最近更新 59 分钟前'],
    [ago(1), '最近更新 1 小时前'],
    [ago(23.99), '最近更新 23 小时前'],
    [ago(24), '最近更新 1 天前'],
    [ago(24 * 9 + 5), '最近更新 9 天前'],
  ])('updated %s: %s', (text, expected) => {
    expect(formatUpdatedAgo(text, NOW)).toBe(expected);
  });
});

describe('stage track', () => {
  it.each([
    ['lead', ['current', 'todo', 'todo', 'todo', 'todo', 'todo']],
    ['proposal', ['done', 'done', 'done', 'current', 'todo', 'todo']],
    ['delivery', ['done', 'done', 'done', 'done', 'done', 'current']],
    ['completed', ['done', 'done', 'done', 'done', 'done', 'done']],
    ['unknown', ['todo', 'todo', 'todo', 'todo', 'todo', 'todo']],
  ])('%s', (stage, expected) => {
    expect(stepStates(stage)).toEqual(expected);
  });
});
