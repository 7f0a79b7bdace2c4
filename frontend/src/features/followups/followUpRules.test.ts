// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { PersonCard } from '../../bridge/helpers';
import type { FollowUpTask } from '../../bridge/records';
import {
  bucketCounts,
  completedAtText,
  contactAgeText,
  defaultPlanTime,
  dueChipText,
  matchPicker,
  overdueDays,
  overdueReminders,
  ownerChoices,
  ownerList,
  pickerEntries,
  recentlyCompleted,
  summaryChipText,
  taskBucket,
  visibleTasks,
  weekSchedule,
} from './followUpRules';

// Local wall-clock times, so every case holds in whatever zone the tests run.
const at = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();
const iso = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(at(y, mo, d, h, mi)).toISOString();

let seq = 0;
function task(fields: Partial<FollowUpTask>): FollowUpTask {
  seq += 1;
  return {
    id: `t${seq}`,
    personId: `p${seq}`,
    personName: '周明远',
    personCompany: '远山资本',
    personRole: '合伙人',
    personRelationship: '',
    lastContactAt: '',
    title: '电话沟通',
    dueAt: iso(2025, 5, 14, 10),
    status: 'pending',
    ownerName: '我',
    planNotes: '',
    resultNotes: '',
    followUpMethod: '',
    resultStatus: '',
    nextStep: '',
    completedAt: '',
    createdAt: '',
    updatedAt: '',
    ...fields,
  };
}

describe('bucket by local day', () => {
  // 2025-05-14 is a Wednesday.
  it.each([
    ['08:00 today viewed at 15:00 is today', iso(2025, 5, 14, 8), at(2025, 5, 14, 15), 'today', '08:00'],
    ['23:59 today is today', iso(2025, 5, 14, 23, 59), at(2025, 5, 14, 0, 1), 'today', '23:59'],
    ['23:30 yesterday viewed at 00:10 is overdue by 1', iso(2025, 5, 13, 23, 30), at(2025, 5, 14, 0, 10), 'overdue', '逾期 1 天'],
    ['36 hours before 00:10 is overdue by 2', new Date(at(2025, 5, 14, 0, 10) - 36 * 3600_000).toISOString(), at(2025, 5, 14, 0, 10), 'overdue', '逾期 2 天'],
    ['00:00 tomorrow is future', iso(2025, 5, 15), at(2025, 5, 14, 23, 59), 'future', '00:00'],
  ])('%s', (_name, dueAt, now, bucket, chip) => {
    const t = task({ dueAt });
    expect(taskBucket(t, now)).toBe(bucket);
    expect(dueChipText(t, now)).toBe(chip);
  });

  it('puts a completed task in completed whatever its due time', () => {
    expect(taskBucket(task({ status: 'completed', dueAt: iso(2020, 1, 1) }), at(2025, 5, 14))).toBe('completed');
  });

  it('counts over all tasks, and the search changes only the visible list', () => {
    const now = at(2025, 5, 14, 12);
    const tasks = [
      task({ dueAt: iso(2025, 5, 14, 9), personCompany: '远山资本' }),
      task({ dueAt: iso(2025, 5, 14, 18), personCompany: '立诚律所' }),
      task({ dueAt: iso(2025, 5, 10) }),
      task({ dueAt: iso(2025, 6, 1) }),
      task({ status: 'completed' }),
    ];
    expect(bucketCounts(tasks, now)).toEqual({ today: 2, overdue: 1, future: 1, completed: 1 });
    const found = visibleTasks(tasks, { tab: 'today', owner: 'all', search: ' 立诚 ', sort: 'asc' }, now);
    expect(found.map((t) => t.personCompany)).toEqual(['立诚律所']);
    // The same company in another tab is not found while today is active.
    expect(visibleTasks(tasks, { tab: 'overdue', owner: 'all', search: '立诚', sort: 'asc' }, now)).toEqual([]);
  });
});

describe('overdue and contact days', () => {
  it.each([
    ['due yesterday', iso(2025, 5, 13, 23, 59), at(2025, 5, 14, 0, 0), 1],
    ['due a week ago', iso(2025, 5, 7, 8), at(2025, 5, 14, 20), 7],
    ['unreadable due time still shows at least 1', 'bad', at(2025, 5, 14), 1],
  ])('overdue days: %s', (_name, dueAt, now, days) => {
    expect(overdueDays(dueAt, now)).toBe(days);
  });

  it.each([
    ['none recorded', '', '暂无联系记录'],
    ['unreadable', 'yesterday', '暂无联系记录'],
    ['yesterday 23:59 viewed at 00:01', iso(2025, 5, 13, 23, 59), '1 天未联系'],
    ['earlier today', iso(2025, 5, 14, 0, 0), '0 天未联系'],
    ['in the future', iso(2025, 5, 20), '0 天未联系'],
  ])('contact age: %s', (_name, lastContactAt, text) => {
    expect(contactAgeText(lastContactAt, at(2025, 5, 14, 0, 1))).toBe(text);
  });
});

describe('owners', () => {
  it('lists distinct non-empty owners by code units, so 张 (U+5F20) precedes 我 (U+6211)', () => {
    const owners = ownerList([
      task({ ownerName: '我' }),
      task({ ownerName: '张伟' }),
      task({ ownerName: '' }),
      task({ ownerName: 'Zoe' }),
      task({ ownerName: '我' }),
    ]);
    expect(owners).toEqual(['Zoe', '张伟', '我']);
    expect(ownerChoices(owners)[0]).toBe('Zoe');
    expect(ownerChoices([])).toEqual(['我']);
  });

  it('filters by owner', () => {
    const now = at(2025, 5, 14, 8);
    const tasks = [task({ ownerName: '我' }), task({ ownerName: '张伟' })];
    expect(visibleTasks(tasks, { tab: 'today', owner: '张伟', search: '', sort: 'asc' }, now)).toEqual([tasks[1]]);
  });
});

describe('visible order', () => {
  const now = at(2025, 5, 14, 8);
  const a = task({ dueAt: iso(2025, 5, 14, 9), title: 'a' });
  const b = task({ dueAt: iso(2025, 5, 14, 11), title: 'b' });
  const c = task({ dueAt: iso(2025, 5, 14, 9), title: 'c' });
  it.each([
    ['asc keeps the service order for equal times', 'asc', ['a', 'c', 'b']],
    ['desc keeps the service order for equal times', 'desc', ['b', 'a', 'c']],
  ] as const)('%s', (_name, sort, titles) => {
    expect(visibleTasks([a, b, c], { tab: 'today', owner: 'all', search: '', sort }, now).map((t) => t.title)).toEqual(
      titles,
    );
  });

  it('searches name, company and title lowered with the zh-CN rules', () => {
    const tasks = [task({ personName: 'ANNA' }), task({ title: 'Pitch Deck' }), task({ personCompany: 'acme' })];
    const search = (text: string) =>
      visibleTasks(tasks, { tab: 'today', owner: 'all', search: text, sort: 'asc' }, now).map((t) => t.id);
    expect(search('anna')).toEqual([tasks[0]!.id]);
    expect(search('DECK')).toEqual([tasks[1]!.id]);
    expect(search('ACME')).toEqual([tasks[2]!.id]);
  });
});

describe('week schedule', () => {
  it('runs Monday to the Sunday it is viewed on, highlighting Sunday', () => {
    // 2025-05-18 is a Sunday.
    const now = at(2025, 5, 18, 21);
    const { days, total } = weekSchedule(
      [
        task({ dueAt: iso(2025, 5, 12, 0, 0) }),
        task({ dueAt: iso(2025, 5, 18, 23, 59) }),
        task({ dueAt: iso(2025, 5, 18, 9) }),
        task({ dueAt: iso(2025, 5, 11, 23, 59) }),
        task({ dueAt: iso(2025, 5, 19) }),
        task({ dueAt: iso(2025, 5, 15), status: 'completed' }),
      ],
      now,
    );
    expect(days.map((d) => `周${d.label}${d.dayOfMonth}`)).toEqual([
      '周一12', '周二13', '周三14', '周四15', '周五16', '周六17', '周日18',
    ]);
    expect(days.filter((d) => d.isToday).map((d) => d.dayOfMonth)).toEqual([18]);
    expect(days.map((d) => d.count)).toEqual([1, 0, 0, 0, 0, 0, 2]);
    expect(total).toBe(3);
  });

  it('starts on the same day when viewed on a Monday, across a month end', () => {
    // 2025-06-30 is a Monday.
    const { days } = weekSchedule([], at(2025, 6, 30, 7));
    expect(days.map((d) => `${d.month}/${d.dayOfMonth}`)).toEqual(['6/30', '7/1', '7/2', '7/3', '7/4', '7/5', '7/6']);
    expect(days[0]!.isToday).toBe(true);
  });
});

describe('panels', () => {
  it('lists the first three overdue tasks in the service order while the tab counts all ten', () => {
    const now = at(2025, 5, 14, 12);
    const overdue = Array.from({ length: 10 }, (_, i) => task({ dueAt: iso(2025, 5, 13 - i), title: `o${i}` }));
    const tasks = [task({ dueAt: iso(2025, 5, 14, 8) }), ...overdue.reverse()];
    expect(bucketCounts(tasks, now).overdue).toBe(10);
    expect(overdueReminders(tasks, now).map((t) => t.title)).toEqual(['o9', 'o8', 'o7']);
  });

  it('orders completed tasks newest first, unrecorded times last', () => {
    const tasks = [
      task({ status: 'completed', completedAt: iso(2025, 5, 1), title: 'old' }),
      task({ status: 'completed', completedAt: '', title: 'unknown' }),
      task({ status: 'pending', title: 'open' }),
      task({ status: 'completed', completedAt: iso(2025, 5, 9), title: 'new' }),
    ];
    expect(recentlyCompleted(tasks).map((t) => t.title)).toEqual(['new', 'old', 'unknown']);
    expect(completedAtText('')).toBe('完成时间未记录');
    expect(completedAtText(iso(2025, 5, 9, 7, 5))).toBe('5/9 07:05');
  });

  it.each([
    ['overdue', iso(2025, 5, 12, 9), 'pending', '逾期 2 天'],
    ['today', iso(2025, 5, 14, 9, 5), 'pending', '今日 09:05'],
    ['another day', iso(2025, 5, 20, 14, 30), 'pending', '5月20日 14:30'],
    ['completed', iso(2025, 5, 12, 9), 'completed', '5月12日 09:00'],
  ])('summary chip of a task due %s', (_name, dueAt, status, text) => {
    expect(summaryChipText(task({ dueAt, status }), at(2025, 5, 14, 15))).toBe(text);
  });
});

describe('date inputs', () => {
  it('plans three calendar days after opening at 10:00, across a month end', () => {
    expect(defaultPlanTime(at(2025, 1, 30, 23, 50))).toEqual(new Date(2025, 1, 2, 10, 0));
  });
});

describe('contact picker', () => {
  const card = (id: string, name: string, company: string, role: string, tags: string[] = []): PersonCard => ({
    id, name, initial: name[0] ?? '', company, role, tags, relationship: '', lastContactDays: undefined, source: '', tone: 0,
  });
  const cards = [
    card('1', 'Anna Li', 'Yuanshan', '合伙人', ['投资']),
    card('2', '王立诚', '立诚律所', '律师'),
    card('3', '陈思琪', '未填写公司', 'CMO', ['MEDIA', '投资']),
    ...Array.from({ length: 8 }, (_, i) => card(`x${i}`, `张${i}`, '张氏集团', '经理')),
  ];
  const entries = pickerEntries(cards);

  it.each([
    ['empty search offers the first five', '  ', ['1', '2', '3', 'x0', 'x1']],
    ['name, lowered', 'ANNA', ['1']],
    ['company', '律所', ['2']],
    ['role, lowered', 'cmo', ['3']],
    ['a tag, lowered', ' media ', ['3']],
    ['a tag shared by two', '投资', ['1', '3']],
    ['at most five matches', '张', ['x0', 'x1', 'x2', 'x3', 'x4']],
    ['nothing', '不存在', []],
  ])('%s', (_name, search, ids) => {
    expect(matchPicker(entries, search).map((c) => c.id)).toEqual(ids);
  });
});
