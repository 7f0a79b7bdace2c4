import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { notifyEngagementChanged } from '../../bridge/events';
import type { FollowUpTask, Person } from '../../bridge/records';
import { deferred, installCorvane } from '../../test/fakeCorvane';
import { FollowUpPage } from './FollowUpPage';

const hour = 3600_000;

function task(id: string, title: string, dueInHours: number, fields: Partial<FollowUpTask> = {}): FollowUpTask {
  return {
    id,
    personId: `p-${id}`,
    personName: '周明远',
    personCompany: '远山资本',
    personRole: '合伙人',
    personRelationship: '',
    lastContactAt: '',
    title,
    dueAt: new Date(Date.now() + dueInHours * hour).toISOString(),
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

const people = [{ id: 'p1', name: '周明远', company: '远山资本', role: '合伙人', tags: [] } as unknown as Person];

beforeEach(() => {
  // jsdom lays nothing out; give scroll boxes a height so rows in view render.
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(600);
});

describe('FollowUpPage', () => {
  it('refreshes on engagement-changed without the loading placeholder, and keeps the list when that fails', async () => {
    const overdue = task('t1', '电话回访', -72);
    const fake = installCorvane({
      ListFollowUps: vi.fn().mockResolvedValueOnce([overdue]),
      ListPeople: () => Promise.resolve(people),
    });
    render(<FollowUpPage />);
    await screen.findByRole('button', { name: '已逾期 1' });

    const refresh = deferred<FollowUpTask[]>();
    fake.ListFollowUps!.mockReturnValueOnce(refresh.promise);
    act(() => notifyEngagementChanged());
    expect(screen.queryByRole('status', { name: '正在读取跟进任务' })).not.toBeInTheDocument();
    await act(async () => refresh.resolve([overdue, task('t2', '发送资料', -48)]));
    expect(screen.getByRole('button', { name: '已逾期 2' })).toBeInTheDocument();

    fake.ListFollowUps!.mockRejectedValueOnce('服务不可用');
    await act(async () => notifyEngagementChanged());
    expect(screen.getByRole('button', { name: '已逾期 2' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(fake.ListPeople).toHaveBeenCalledTimes(1);
  });

  it('shows the load error with 重试, which reloads', async () => {
    const fake = installCorvane({
      ListFollowUps: vi.fn().mockRejectedValueOnce('读取失败了').mockResolvedValueOnce([task('t1', '电话回访', 0.01)]),
      ListPeople: () => Promise.resolve(people),
    });
    const user = userEvent.setup();
    render(<FollowUpPage />);
    expect(await screen.findByText('读取失败了')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '重试' }));
    expect(await screen.findByText('电话回访')).toBeInTheDocument();
    expect(fake.ListFollowUps).toHaveBeenCalledTimes(2);
  });

  it('completes without a next step: sends the next fields empty and says so', async () => {
    const fake = installCorvane({
      ListFollowUps: () => Promise.resolve([task('t1', '电话回访', -30)]),
      ListPeople: () => Promise.resolve(people),
      CompleteFollowUp: () => Promise.resolve({ completedTask: task('t1', '电话回访', -30), nextTask: null }),
    });
    const user = userEvent.setup();
    render(<FollowUpPage />);
    await user.click(await screen.findByRole('button', { name: '已逾期 1' }));
    await user.click(within(screen.getByRole('list', { name: '逾期待跟进' })).getByRole('button', { name: /立即跟进/ }));
    const drawer = screen.getByRole('dialog', { name: '记录跟进' });
    await user.click(within(drawer).getByRole('checkbox', { name: '安排下一次跟进' }));
    await user.click(within(drawer).getByRole('button', { name: '保存并完成本次跟进' }));
    expect(within(drawer).getByText('请填写沟通内容')).toBeInTheDocument();
    expect(fake.CompleteFollowUp).not.toHaveBeenCalled();

    await user.type(within(drawer).getByRole('textbox', { name: /沟通内容/ }), '  聊了合作  ');
    await user.click(within(drawer).getByRole('button', { name: '保存并完成本次跟进' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: '记录跟进' })).not.toBeInTheDocument());
    expect(fake.CompleteFollowUp).toHaveBeenCalledWith(
      expect.objectContaining({
        taskId: 't1',
        method: 'wechat',
        content: '聊了合作',
        resultStatus: 'progressed',
        scheduleNext: false,
        nextTitle: '',
        nextDueAt: '',
        nextOwnerName: '',
      }),
    );
    expect(screen.getByText('已完成本次跟进')).toBeInTheDocument();
  });

  it('keeps a refused plan in the drawer with the service text', async () => {
    installCorvane({
      ListFollowUps: () => Promise.resolve([]),
      ListPeople: () => Promise.resolve(people),
      CreateFollowUp: () => Promise.reject('联系人不存在'),
    });
    const user = userEvent.setup();
    render(<FollowUpPage />);
    await user.click(await screen.findByRole('button', { name: '记录跟进' }));
    const drawer = screen.getByRole('dialog', { name: '新建跟进计划' });
    await user.click(within(drawer).getByRole('button', { name: '创建跟进计划' }));
    expect(within(drawer).getByText('请选择跟进对象')).toBeInTheDocument();
    expect(within(drawer).getByText('请填写行动事项')).toBeInTheDocument();

    // Enter in the picker's search takes the first match instead of sending.
    await user.type(within(drawer).getByPlaceholderText('搜索姓名、公司或标签'), '远山{Enter}');
    expect(within(drawer).getByText('已选择')).toBeInTheDocument();
    expect(within(drawer).getByText('远山资本 · 合伙人')).toBeInTheDocument();
    await user.type(within(drawer).getByRole('textbox', { name: /行动事项/ }), '约见面');
    await user.click(within(drawer).getByRole('button', { name: '创建跟进计划' }));
    expect(await within(drawer).findByRole('alert')).toHaveTextContent('联系人不存在');
    expect(within(drawer).getByRole('textbox', { name: /行动事项/ })).toHaveValue('约见面');
  });
});
