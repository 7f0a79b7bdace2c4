import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ENGAGEMENT_CHANGED_EVENT } from '../../bridge/events';
import type { Person, QuickRecordInput, ReminderPreferences } from '../../bridge/records';
import { installCorvane } from '../../test/fakeCorvane';
import { QuickRecordDialog } from './QuickRecordDialog';
import { ReminderSettingsDialog } from './ReminderSettingsDialog';

const people = [
  { id: 'p1', name: '张伟', company: '远山资本', tags: [] },
  { id: 'p2', name: '李雷', company: '', tags: [] },
  { id: 'p3', name: '王芳', company: '张氏集团', tags: [] },
] as unknown as Person[];

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(400);
});

describe('QuickRecordDialog', () => {
  it('starts with the given person as a memo and filters the choice by name and company as typed', async () => {
    installCorvane({ ListPeople: () => Promise.resolve(people) });
    const user = userEvent.setup();
    render(<QuickRecordDialog initialValues={{ personId: 'p2' }} onClose={() => undefined} />);
    const box = await screen.findByRole('listbox', { name: '关联人脉' });
    await screen.findByRole('option', { name: '李雷 · 未填写公司', selected: true });
    expect(screen.getByRole('button', { name: '备忘', pressed: true })).toBeInTheDocument();
    await user.type(screen.getByRole('searchbox', { name: '搜索关联人脉' }), '张');
    // 张 in a name or a company; the chosen contact stays offered.
    expect(within(box).getAllByRole('option').map((o) => o.textContent)).toEqual([
      '请选择人脉',
      '张伟 · 远山资本',
      '李雷 · 未填写公司',
      '王芳 · 张氏集团',
    ]);
    await user.clear(screen.getByRole('searchbox', { name: '搜索关联人脉' }));
    await user.type(screen.getByRole('searchbox', { name: '搜索关联人脉' }), '远山');
    expect(within(box).getAllByRole('option').map((o) => o.textContent)).toEqual([
      '请选择人脉',
      '张伟 · 远山资本',
      '李雷 · 未填写公司',
    ]);
    // Enter in the search takes the first offered contact; it saves nothing.
    await user.keyboard('{Enter}');
    expect(screen.getByRole('option', { name: '张伟 · 远山资本', selected: true })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('puts only the contacts in view into the document, also with 10,000 of them', async () => {
    const many = Array.from({ length: 10_000 }, (_, i) => ({ id: `p${i}`, name: `联系人${i}`, company: '', tags: [] }));
    installCorvane({ ListPeople: () => Promise.resolve(many) });
    const user = userEvent.setup();
    render(<QuickRecordDialog initialValues={{ personId: 'p3' }} onClose={() => undefined} />);
    const chosen = await screen.findByRole('option', { name: '联系人3 · 未填写公司', selected: true });
    expect(chosen).toHaveAttribute('aria-setsize', '10001');
    const box = screen.getByRole('listbox', { name: '关联人脉' });
    expect(within(box).getAllByRole('option').length).toBeLessThan(40);

    // Keys move the choice like a native list.
    box.focus();
    await user.keyboard('{ArrowDown}');
    expect(await screen.findByRole('option', { name: '联系人4 · 未填写公司', selected: true })).toBeInTheDocument();
    await user.keyboard('{Home}');
    expect(await screen.findByRole('option', { name: '请选择人脉', selected: true })).toBeInTheDocument();
  });

  it('retries an unchanged record with the same request id and takes a new one after an edit', async () => {
    const sent: QuickRecordInput[] = [];
    const fake = installCorvane({
      ListPeople: () => Promise.resolve(people),
      SaveQuickRecord: vi.fn((input: unknown) => {
        sent.push(input as QuickRecordInput);
        return sent.length < 3 ? Promise.reject('[CV_NETWORK_UNAVAILABLE]') : Promise.resolve({ id: 'r1' });
      }),
    });
    const changed = vi.fn();
    window.addEventListener(ENGAGEMENT_CHANGED_EVENT, changed);
    const onClose = vi.fn();
    const user = userEvent.setup();
    render(<QuickRecordDialog initialValues={{ personId: 'p1', kind: 'contact' }} onClose={onClose} />);
    await screen.findByRole('option', { name: '张伟 · 远山资本', selected: true });
    const content = screen.getByRole('textbox', { name: /记录内容/ });
    await user.type(content, '电话聊了近况');
    const save = screen.getByRole('button', { name: '保存记录' });

    await user.click(save);
    expect(await screen.findByRole('alert')).toBeInTheDocument();
    await user.click(save);
    await waitFor(() => expect(sent).toHaveLength(2));
    expect(sent[1]!.requestId).toBe(sent[0]!.requestId);

    await user.type(content, '。');
    await user.click(save);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(sent[2]!.requestId).not.toBe(sent[0]!.requestId);
    expect(sent[2]).toMatchObject({ personId: 'p1', kind: 'contact', method: 'wechat', content: '电话聊了近况。', reminderAt: '' });
    expect(fake.SaveQuickRecord).toHaveBeenCalledTimes(3);
    expect(changed).toHaveBeenCalledTimes(1);
    window.removeEventListener(ENGAGEMENT_CHANGED_EVENT, changed);
  });

  it('refuses a blank memo without a request, and asks before discarding a switched-on reminder', async () => {
    const fake = installCorvane({ ListPeople: () => Promise.resolve(people) });
    const onClose = vi.fn();
    const user = userEvent.setup();
    render(<QuickRecordDialog initialValues={{ personId: 'p1' }} onClose={onClose} />);
    await user.type(screen.getByRole('textbox', { name: /记录内容/ }), '   ');
    await user.click(screen.getByRole('button', { name: '保存记录' }));
    expect(screen.getByRole('alert')).toHaveTextContent('请选择关联人脉并填写记录内容');
    expect(fake.SaveQuickRecord).not.toHaveBeenCalled();

    await user.click(screen.getByRole('switch', { name: '安排下次提醒' }));
    expect(screen.getByRole('button', { name: '保存记录并创建提醒' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '取消' }));
    expect(screen.getByText('放弃尚未保存的记录？')).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('ReminderSettingsDialog', () => {
  const stored = (fields: Partial<ReminderPreferences>): ReminderPreferences => ({
    enabled: true,
    intervalDays: 30,
    summaryTime: '09:00',
    timezone: 'Asia/Shanghai',
    applyExisting: true,
    ...fields,
  });

  it('opens 45 days in custom mode, applyExisting unticked, and sends an unknown zone back unchanged', async () => {
    const fake = installCorvane({
      GetReminderPreferences: () => Promise.resolve(stored({ intervalDays: 45, timezone: 'Europe/Berlin' })),
      SaveReminderPreferences: (input: unknown) => Promise.resolve(input),
    });
    const onClose = vi.fn();
    const user = userEvent.setup();
    render(<ReminderSettingsDialog onClose={onClose} />);
    expect(await screen.findByRole('spinbutton', { name: '自定义联系周期（天）' })).toHaveValue(45);
    expect(screen.getByRole('button', { name: '自定义', pressed: true })).toBeInTheDocument();
    expect(screen.getByRole('checkbox', { name: '同时应用于尚未单独设置周期的人脉' })).not.toBeChecked();

    await user.click(screen.getByRole('button', { name: '保存设置' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(fake.SaveReminderPreferences).toHaveBeenCalledWith({
      enabled: true,
      intervalDays: 45,
      summaryTime: '09:00',
      timezone: 'Europe/Berlin',
      applyExisting: false,
    });
  });

  it('presses the 30-day button; choosing 自定义 keeps the value and alone asks nothing on closing', async () => {
    installCorvane({ GetReminderPreferences: () => Promise.resolve(stored({})) });
    const onClose = vi.fn();
    const user = userEvent.setup();
    render(<ReminderSettingsDialog onClose={onClose} />);
    expect(await screen.findByRole('button', { name: '30天', pressed: true })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '自定义' }));
    expect(screen.getByRole('spinbutton', { name: '自定义联系周期（天）' })).toHaveValue(30);
    await user.click(screen.getByRole('button', { name: '取消' }));
    expect(onClose).toHaveBeenCalled();
  });
});
