// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { alertText, checksOnOpen, downloadPercent, headingText, primaryButton, statusLineText } from './updateRules';
import { status } from './fixtures.testutil';

describe('downloadPercent', () => {
  it.each([
    [0, 0, 0],
    [500, 0, 0],
    [5, -1, 0],
    [0, 1000, 0],
    [4, 1000, 0],
    [5, 1000, 1],
    [333, 1000, 33],
    [995, 1000, 100],
    [1000, 1000, 100],
    [2500, 1000, 100],
  ])('%i of %i → %i', (downloaded, total, percent) => {
    expect(downloadPercent({ downloaded, total })).toBe(percent);
  });
});

describe('primaryButton', () => {
  it.each([
    [null, false, false, '检查更新', true],
    ['idle', false, false, '检查更新', true],
    ['current', false, false, '检查更新', true],
    ['error', false, false, '检查更新', true],
    ['error', true, false, '下载更新', true],
    ['checking', false, false, '检查更新', false],
    ['available', true, false, '下载更新', true],
    ['downloading', true, false, '下载更新', false],
    ['ready', true, false, '安装并重启', true],
    ['installing', true, false, '下载更新', false],
    ['ready', true, true, '处理中…', false],
    ['available', true, true, '处理中…', false],
    [null, false, true, '处理中…', false],
  ])('phase %s, available %s, busy %s → %s (enabled %s)', (phase, available, busy, text, enabled) => {
    const s = phase === null ? null : status(phase, { available });
    expect(primaryButton(s, busy)).toEqual({ text, enabled });
  });
});

describe('statusLineText', () => {
  it.each([
    [null, '正在检查更新…'],
    [status('ready'), '更新包已就绪'],
    [status('downloading', { downloaded: 512, total: 1024 }), '正在下载 50%'],
    [status('downloading', { downloaded: 512, total: 0 }), '正在下载 0%'],
    [status('current'), '已是最新版本'],
    [status('available'), '有新版本可供下载'],
    [status('error'), '更新未完成，可重试'],
    [status('checking'), '正在检查更新…'],
    [status('installing'), '正在检查更新…'],
    [status('idle'), '正在检查更新…'],
  ])('%j → %s', (s, text) => {
    expect(statusLineText(s)).toBe(text);
  });
});

describe('dialog texts', () => {
  it.each([
    ['', '', status('current', { message: '旧消息' }), ''],
    ['', '', status('error', { message: '下载中断' }), '下载中断'],
    ['', '网络不可用', status('error', { message: '下载中断' }), '网络不可用'],
    ['更新操作正在进行', '网络不可用', status('current'), '更新操作正在进行'],
    ['', '读取失败', null, '读取失败'],
  ])('alert from dialog %j, tracker %j → %j', (dialogError, trackerError, s, text) => {
    expect(alertText(dialogError, trackerError, s)).toBe(text);
  });

  const ROLLED_BACK = '更新失败，已恢复原版本：新程序提前退出：exit status 3';
  it.each([
    ['', '', status('available'), ROLLED_BACK],
    ['', '', status('error', { message: '下载中断' }), '下载中断'],
    ['', '', status('error'), ROLLED_BACK],
    ['更新操作正在进行', '', status('checking'), '更新操作正在进行'],
  ])('a rolled-back update is told unless dialog %j, tracker %j or the status has an error', (d, t, s, text) => {
    expect(alertText(d, t, s, ROLLED_BACK)).toBe(text);
  });

  it('names the new version only while one is available', () => {
    expect(headingText(status('available', { available: true, version: '0.4.0' }))).toBe('发现新版本 0.4.0');
    expect(headingText(status('current', { version: '0.3.1' }))).toBe('软件更新');
    expect(headingText(null)).toBe('软件更新');
  });

  it.each([
    [null, true],
    ['idle', true],
    ['current', true],
    ['available', true],
    ['error', true],
    ['ready', false],
    ['checking', false],
    ['downloading', false],
    ['installing', false],
  ])('opening in phase %s checks: %s', (phase, checks) => {
    expect(checksOnOpen(phase === null ? null : status(phase))).toBe(checks);
  });
});
