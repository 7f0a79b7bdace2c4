import { describe, expect, it } from 'vitest';
import { installCorvane } from '../test/fakeCorvane';
import { ENGAGEMENT_CHANGED_EVENT, QUICK_RECORD_EVENT, notifyEngagementChanged, openQuickRecord } from './events';
import { daysSince, errorText, listPersonCards, localDateTimeValue, personTone, toPersonCard } from './helpers';
import type { Person } from './records';
import { RequestError } from './requestError';

describe('errorText', () => {
  it.each([
    ['coded rejection text', '[CV_TIMEOUT]', '等待团队服务响应超时\n请检查网络后重试；如果刚才在保存数据，请先核对结果，避免重复提交。\n错误码：CV_TIMEOUT'],
    ['RequestError', new RequestError('CV_CANCELLED'), '请求已取消\n如需继续，请重新操作。\n错误码：CV_CANCELLED'],
    ['Error with a message', new Error('团队成员不存在'), '团队成员不存在'],
    ['plain string', '姓名不能为空', '姓名不能为空'],
    ['object with a message', { message: '组织不存在' }, '组织不存在'],
    ['empty string', '', '操作失败，请重试'],
    ['Error without message', new Error(''), '操作失败，请重试'],
    ['undefined', undefined, '操作失败，请重试'],
    ['null', null, '操作失败，请重试'],
    ['a number', 500, '操作失败，请重试'],
  ])('%s', (_name, error, text) => {
    expect(errorText(error)).toBe(text);
  });
});

describe('daysSince', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  it.each([
    ['empty text', '', undefined],
    ['unparsable text', 'gestern', undefined],
    ['later than now', '2026-03-11T08:00:00Z', 0],
    ['a moment ago', '2026-03-10T11:59:00Z', 0],
    ['23 hours ago', '2026-03-09T13:00:00Z', 0],
    ['exactly 24 hours ago', '2026-03-09T12:00:00Z', 1],
    ['with an offset', '2026-03-01T20:00:00+08:00', 9],
    ['with milliseconds', '2026-02-28T12:00:00.500Z', 9],
  ])('%s', (_name, timestamp, days) => {
    expect(daysSince(timestamp, now)).toBe(days);
  });
});

describe('localDateTimeValue', () => {
  it('gives the 16-character local value with two-digit parts', () => {
    expect(localDateTimeValue(new Date(2026, 0, 5, 7, 3, 59))).toBe('2026-01-05T07:03');
    expect(localDateTimeValue(new Date(2026, 11, 31, 23, 45))).toBe('2026-12-31T23:45');
  });
});

function person(overrides: Partial<Person>): Person {
  return {
    id: 'p-1', name: '周明远', phone: '', wechat: '', email: '', company: '', role: '', industry: '',
    relationship: 'normal', source: '直接认识', tags: null, notes: '', lastContactAt: '', nextFollowUpAt: '',
    nextFollowUpNote: '', createdAt: '', updatedAt: '', interactions: null, opportunities: null,
    contactAccess: { level: '', requestId: '', requestStatus: '', ownerName: '', visibleFields: null },
    introducedBy: null, ...overrides,
  };
}

describe('person cards', () => {
  it('personTone is the code-point sum of the name modulo 5', () => {
    // 周 U+5468 = 21608, 明 U+660E = 26126, 远 U+8FDC = 36828.
    expect(personTone({ name: '周明远' })).toBe((21608 + 26126 + 36828) % 5);
    // A character outside the basic plane counts as one code point.
    expect(personTone({ name: '𠀀' })).toBe(0x20000 % 5);
    expect(personTone({ name: '' })).toBe(0);
  });

  it('fills company and role fallbacks and keeps the rest', () => {
    const now = Date.parse('2026-03-10T12:00:00Z');
    const card = toPersonCard(
      person({ tags: null, lastContactAt: '2026-03-07T12:00:00Z', relationship: 'strong', source: '他人介绍' }),
      now,
    );
    expect(card).toEqual({
      id: 'p-1', name: '周明远', initial: '周', company: '未填写公司', role: '未填写职位', tags: [],
      relationship: 'strong', lastContactDays: 3, source: '他人介绍', tone: personTone({ name: '周明远' }),
    });
    expect(toPersonCard(person({ company: '远山资本', role: '合伙人', tags: ['投资'] }))).toMatchObject({
      company: '远山资本', role: '合伙人', tags: ['投资'], lastContactDays: undefined,
    });
  });

  it('listPersonCards keeps the service order and survives a null list', async () => {
    installCorvane({ ListPeople: () => Promise.resolve([person({ id: 'b', name: '乙' }), person({ id: 'a', name: '甲' })]) });
    expect((await listPersonCards()).map((card) => card.id)).toEqual(['b', 'a']);
    installCorvane({ ListPeople: () => Promise.resolve(null) });
    expect(await listPersonCards()).toEqual([]);
  });
});

describe('window events', () => {
  it('openQuickRecord carries its initial values as detail', () => {
    const seen: unknown[] = [];
    const listener = (event: Event) => seen.push((event as CustomEvent).detail);
    window.addEventListener(QUICK_RECORD_EVENT, listener);
    openQuickRecord({ personId: 'p-1', kind: 'contact' });
    openQuickRecord();
    window.removeEventListener(QUICK_RECORD_EVENT, listener);
    expect(seen).toEqual([{ personId: 'p-1', kind: 'contact' }, null]);
  });

  it('notifyEngagementChanged fires the plain event on window', () => {
    let count = 0;
    const listener = () => (count += 1);
    window.addEventListener(ENGAGEMENT_CHANGED_EVENT, listener);
    notifyEngagementChanged();
    window.removeEventListener(ENGAGEMENT_CHANGED_EVENT, listener);
    expect(count).toBe(1);
  });
});
