// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { PersonCard } from '../../bridge/helpers';
import {
  buildQuickRecord,
  intervalFromText,
  openedPreferences,
  quickRecordContacts,
  quickRecordError,
  timezoneOptions,
  withRequestId,
  type QuickRecordForm,
} from './engagementRules';

const form: QuickRecordForm = {
  personId: 'p1',
  kind: 'note',
  content: '  聊了融资进度 ',
  occurredAt: '2025-05-14T09:30',
  method: 'wechat',
  reminderOn: false,
  reminderAt: '',
  reminderTitle: '',
};

describe('quick record checks', () => {
  it.each([
    ['no person', { personId: '' }, '请选择关联人脉并填写记录内容'],
    ['blank content', { content: ' \n ' }, '请选择关联人脉并填写记录内容'],
    ['reminder without time', { reminderOn: true, reminderTitle: '回访' }, '请填写提醒时间和提醒事项'],
    ['reminder with blank title', { reminderOn: true, reminderAt: '2025-05-20T10:00', reminderTitle: ' ' }, '请填写提醒时间和提醒事项'],
    ['a complete note', {}, ''],
    ['a reminder left filled but switched off', { reminderAt: '', reminderTitle: '' }, ''],
  ])('%s', (_name, change, message) => {
    expect(quickRecordError({ ...form, ...change })).toBe(message);
  });

  it('sends content as typed, the time in UTC, and the reminder only while switched on', () => {
    expect(buildQuickRecord({ ...form, reminderAt: '2025-05-20T10:00', reminderTitle: ' 回访 ' })).toEqual({
      personId: 'p1',
      kind: 'note',
      content: '  聊了融资进度 ',
      occurredAt: new Date(2025, 4, 14, 9, 30).toISOString(),
      method: 'wechat',
      reminderAt: '',
      reminderTitle: '',
    });
    const withReminder = buildQuickRecord({ ...form, reminderOn: true, reminderAt: '2025-05-20T10:00', reminderTitle: ' 回访 ' });
    expect(withReminder.reminderAt).toBe(new Date(2025, 4, 20, 10, 0).toISOString());
    expect(withReminder.reminderTitle).toBe(' 回访 ');
  });
});

describe('request identifier reuse', () => {
  const record = buildQuickRecord(form);
  const first = withRequestId(record, null, () => 'id-1');

  it.each([
    ['an unchanged retry reuses it', {}, 'id-1'],
    ['changed content', { content: '另一条' }, 'id-2'],
    ['changed person', { personId: 'p2' }, 'id-2'],
    ['changed kind', { kind: 'contact' as const }, 'id-2'],
    ['changed time', { occurredAt: '2025-05-14T09:31:00.000Z' }, 'id-2'],
    ['changed method', { method: 'phone' }, 'id-2'],
    ['added reminder time', { reminderAt: '2025-05-20T02:00:00.000Z' }, 'id-2'],
    ['added reminder title', { reminderTitle: '回访' }, 'id-2'],
  ])('%s', (_name, change, id) => {
    expect(withRequestId({ ...record, ...change }, first, () => 'id-2').requestId).toBe(id);
  });

  it('takes a new one after a change and back: the last attempt is what counts', () => {
    const second = withRequestId({ ...record, content: 'x' }, first, () => 'id-2');
    expect(withRequestId(record, second, () => 'id-3').requestId).toBe('id-3');
  });
});

describe('quick record contact choice', () => {
  const card = (id: string, name: string, company: string) => ({ id, name, company }) as PersonCard;
  const cards = [card('1', '张伟', '远山资本'), card('2', 'Anna', 'Acme'), card('3', '李雷', '张氏集团'), card('4', '王芳', '未填写公司')];

  it.each([
    ['empty search keeps all', '', '', ['1', '2', '3', '4']],
    ['张 in name or company', '张', '', ['1', '3']],
    ['letter case counts', 'anna', '', []],
    ['blank counts: name, blank, company', 'Anna Acme', '', ['2']],
    ['the chosen contact always stays', '张', '4', ['1', '3', '4']],
    ['placeholder company text is searchable', '未填写', '', ['4']],
  ])('%s', (_name, search, chosen, ids) => {
    expect(quickRecordContacts(cards, search, chosen).map((c) => c.id)).toEqual(ids);
  });
});

describe('reminder settings', () => {
  it('always opens with applyExisting off', () => {
    expect(
      openedPreferences({ enabled: true, intervalDays: 45, summaryTime: '09:00', timezone: 'UTC', applyExisting: true }),
    ).toMatchObject({ intervalDays: 45, applyExisting: false });
  });

  it.each([
    ['', 0],
    ['45', 45],
    [' 7 ', 7],
    ['abc', 0],
  ])('interval text %j is %d', (text, value) => {
    expect(intervalFromText(text)).toBe(value);
  });

  it('offers a stored zone outside the two known ones so it goes back unchanged', () => {
    expect(timezoneOptions('Europe/Berlin').map((o) => o.value)).toEqual(['Asia/Shanghai', 'UTC', 'Europe/Berlin']);
    expect(timezoneOptions('UTC').map((o) => o.value)).toEqual(['Asia/Shanghai', 'UTC']);
  });
});
