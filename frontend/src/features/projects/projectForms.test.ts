// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  archiveFormDefaults,
  archiveInput,
  checkArchive,
  checkCreate,
  checkEdit,
  checkProgress,
  createFormDefaults,
  createInput,
  editChoices,
  editFormFrom,
  editOwnerNames,
  progressFormDefaults,
  progressInput,
  progressPeople,
  updateInput,
} from './projectForms';
import { detail } from './fixtures.testutil';
import { SAMPLE_ZONES, inZone } from './timeZone.testutil';

describe('create form', () => {
  it('proposes the day after tomorrow at 10:00 and the signed-in member', () => {
    const form = createFormDefaults(new Date(2026, 11, 30, 23, 50));
    expect(form).toMatchObject({
      plannedDate: '2027-01-01', plannedTime: '10:00', stage: 'lead', status: 'active', nextActionOwnerName: '我',
    });
  });

  it.each([
    ['title, time given', '确认需求', '2026-06-01', '14:30', '2026-06-01T06:30:00.000Z'],
    ['title, no time: 10:00 local', ' 确认需求 ', '2026-06-01', '', '2026-06-01T02:00:00.000Z'],
    ['no title: no time even with a date', '   ', '2026-06-01', '14:30', ''],
  ])('%s', (_, title, plannedDate, plannedTime, expected) => {
    inZone('Asia/Shanghai', () => {
      const sent = createInput({ ...createFormDefaults(), name: ' 新项目 ', nextActionTitle: title, plannedDate, plannedTime });
      expect(sent.name).toBe('新项目');
      expect(sent.nextActionTitle).toBe(title.trim());
      expect(sent.nextActionAt).toBe(expected);
    });
  });

  it.each([
    [{ name: ' ' }, { name: '请输入项目名称' }],
    [{ name: 'x', nextActionTitle: '跟进', plannedDate: '' }, { plannedDate: '请选择计划日期' }],
    [{ name: 'x', nextActionTitle: '', plannedDate: '' }, {}],
  ])('checks %j', (fields, expected) => {
    expect(checkCreate({ ...createFormDefaults(), ...fields })).toEqual(expected);
  });
});

describe('edit form', () => {
  it('keeps choices the options no longer list, first', () => {
    const d = detail({
      organizationId: 'o-old', organizationName: '旧组织', ownerPersonId: 'u-old', ownerName: '离职者',
      sourceResourceId: 'r-old', sourceResourceTitle: '旧资源',
    });
    const choices = editChoices(
      { organizations: [{ id: 'o1', name: '组织一' }], resources: [{ id: 'r1', title: '资源', type: 'supply' }], people: null },
      d,
    );
    expect(choices.organizations.map((o) => o.id)).toEqual(['o-old', 'o1']);
    expect(choices.people).toEqual([{ id: 'u-old', name: '离职者' }]);
    expect(choices.resources[0]).toEqual({ id: 'r-old', title: '旧资源', type: 'demand' });
    expect(editChoices(undefined, detail()).organizations).toEqual([]);
  });

  it('fills from the detail and sends the local time in UTC', () => {
    inZone('America/New_York', () => {
      const at = new Date(2026, 6, 4, 9, 15).toISOString();
      const form = editFormFrom(detail({ nextActionTitle: '回访', nextActionAt: at }));
      expect(form).toMatchObject({ nextActionAt: '2026-07-04T09:15', nextActionOwnerName: '我' });
      expect(updateInput('p1', { ...form, name: ' 改名 ' })).toMatchObject({
        projectId: 'p1', name: '改名', nextActionAt: at, nextActionOwnerName: '我',
      });
      expect(updateInput('p1', { ...form, nextActionTitle: '', nextActionAt: '' }).nextActionAt).toBe('');
    });
  });

  it('offers "我", the current next-action owner, then the people, once each', () => {
    const form = editFormFrom(detail({ nextActionOwnerName: '李四' }));
    expect(editOwnerNames(form, [{ id: '1', name: '我' }, { id: '2', name: '王五' }, { id: '3', name: '李四' }]))
      .toEqual(['我', '李四', '王五']);
  });

  it.each([
    [{ name: '' }, { name: '请输入项目名称' }],
    [{ nextActionTitle: '  ', nextActionAt: '2026-01-01T10:00' }, { nextActionTitle: '请输入下一步行动事项' }],
    [{ nextActionTitle: '回访', nextActionAt: '' }, { nextActionAt: '请选择下一步行动时间' }],
    [{ name: ' ', nextActionTitle: '回访', nextActionAt: '' }, { name: '请输入项目名称', nextActionAt: '请选择下一步行动时间' }],
    [{ nextActionTitle: '', nextActionAt: '' }, {}],
  ])('checks %j', (fields, expected) => {
    expect(checkEdit({ ...editFormFrom(detail()), ...fields })).toEqual(expected);
  });
});

describe('progress form', () => {
  it('on Monday 09:30 proposes Wednesday 15:00', () => {
    const monday = new Date(2026, 11, 14, 9, 30, 41);
    const form = progressFormDefaults(detail({ nextActionOwnerName: '李四' }), monday);
    expect(form).toMatchObject({
      channel: 'wechat', occurredAt: '2026-12-14T09:30', actorName: '我', stage: 'proposal', status: 'risk',
      scheduleNext: true, nextActionAt: '2026-12-16T15:00', nextActionOwnerName: '李四',
    });
  });

  it('sends the next action only while the switch is on', () => {
    const form = {
      ...progressFormDefaults(detail()), title: ' 方案交流 ', summary: ' 对方认可 ', nextActionTitle: ' 报价 ',
    };
    const on = progressInput('p1', form);
    expect(on).toMatchObject({ title: '方案交流', summary: '对方认可', scheduleNext: true, nextActionTitle: '报价', nextActionOwnerName: '我' });
    expect(on.nextActionAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:00\.000Z$/);
    expect(progressInput('p1', { ...form, scheduleNext: false })).toMatchObject({
      scheduleNext: false, nextActionTitle: '', nextActionAt: '', nextActionOwnerName: '',
    });
  });

  it('offers the distinct non-empty names around the project', () => {
    const d = detail({ ownerName: '张三', nextActionOwnerName: '我', connectorName: '李四', candidateName: '张三' });
    expect(progressPeople(d)).toEqual(['我', '张三', '李四']);
  });

  it.each([
    [{}, { title: '请输入进展标题', summary: '请输入进展内容', nextActionTitle: '请输入下一步行动事项' }],
    [{ occurredAt: '', title: 't', summary: 's', nextActionTitle: 'n', nextActionAt: '' }, { occurredAt: '请选择进展时间', nextActionAt: '请选择下一步行动时间' }],
    [{ title: 't', summary: 's', scheduleNext: false, nextActionAt: '' }, {}],
  ])('checks %j', (fields, expected) => {
    expect(checkProgress({ ...progressFormDefaults(detail()), ...fields })).toEqual(expected);
  });
});

describe('archive form', () => {
  it('asks for one thing at a time: the reason, then the date', () => {
    const form = { ...archiveFormDefaults(), closedOn: '' };
    expect(checkArchive(form)).toBe('请输入关闭说明');
    expect(checkArchive({ ...form, reason: '已交付' })).toBe('请选择关闭日期');
    expect(checkArchive({ ...form, reason: '已交付', closedOn: '2026-03-01' })).toBe('');
  });

  const offsets = Array.from({ length: 24 }, (_, i) => i - 11);
  // Etc/GMT zones carry the opposite sign: Etc/GMT-12 is UTC+12.
  const zones = [
    ...offsets.map((offset) => (offset === 0 ? 'Etc/GMT' : `Etc/GMT${offset > 0 ? '-' : '+'}${Math.abs(offset)}`)),
    // Real zones whose offsets stay within that range all year.
    ...SAMPLE_ZONES.filter((zone) => zone !== 'Pacific/Auckland'),
  ];
  it.each(zones)('sends local noon whose UTC date is the chosen day in %s', (zone) => {
    inZone(zone, () => {
      for (const day of ['2026-01-01', '2026-03-29', '2026-06-30', '2026-10-25', '2024-02-29', '2026-12-31']) {
        const sent = archiveInput('p1', { ...archiveFormDefaults(), reason: ' 完成 ', closedOn: day });
        expect(sent.closedAt.slice(0, 10)).toBe(day);
        expect(sent.closedAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:00\.000Z$/);
        expect(new Date(sent.closedAt).getHours()).toBe(12);
        expect(sent).toMatchObject({ reason: '完成', ownerName: '我', conclusion: 'completed' });
      }
    });
  });
});
