import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { installCorvane } from '../../test/fakeCorvane';
import { ProjectDetailPage } from './ProjectDetailPage';
import { detail } from './fixtures.testutil';

const shown = detail({
  id: 'p1', name: '园区项目', organizationId: 'o-gone', organizationName: '已删除组织', ownerName: '张三',
  nextActionOwnerName: '李四', connectorName: '王五', candidateName: '赵六', stage: 'proposal', status: 'risk',
  updates: [{ id: 'u1', title: '创建项目', summary: '', actorName: '张三', channel: '', status: 'done', occurredAt: '' }],
});

function renderDetail(handlers: Record<string, (...args: unknown[]) => unknown>) {
  const fake = installCorvane({ GetProjectDetail: () => Promise.resolve(shown), ...handlers });
  render(<ProjectDetailPage projectId="p1" />);
  return fake;
}

describe('project detail', () => {
  it('shows an archived project without the action buttons', async () => {
    renderDetail({ GetProjectDetail: () => Promise.resolve({ ...shown, archivedAt: '2026-05-01T04:00:00Z' }) });
    expect(await screen.findByText('已归档')).toBeInTheDocument();
    for (const name of ['编辑项目', '记录进展', '关闭项目']) {
      expect(screen.queryByRole('button', { name })).not.toBeInTheDocument();
    }
    expect(screen.getByRole('button', { name: '返回项目管理' })).toBeInTheDocument();
  });

  it('shows the timeline, relationship path and organization texts', async () => {
    renderDetail({});
    expect(await screen.findByText('张三 · 项目记录')).toBeInTheDocument();
    expect(screen.getByText('未填写进展说明')).toBeInTheDocument();
    expect(screen.getByText('共 1 条')).toBeInTheDocument();
    expect(screen.getByText('王五可直接引荐赵六')).toBeInTheDocument();
    expect(screen.getByText('一般关系')).toBeInTheDocument();
  });

  it.each([
    ['a failure with a message', () => Promise.reject(new Error('项目不存在')), '项目不存在'],
    ['a failure without one', () => Promise.reject({}), '读取项目详情失败'],
    ['an answer without a project', () => Promise.resolve(null), '项目不存在'],
  ])('explains %s and loads again on 重试', async (_, answer, text) => {
    const fake = renderDetail({ GetProjectDetail: answer });
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('项目详情暂时无法读取');
    expect(alert).toHaveTextContent(text);
    fake.GetProjectDetail!.mockImplementation(() => Promise.resolve(shown));
    await userEvent.click(screen.getByRole('button', { name: '重试' }));
    expect(await screen.findByRole('heading', { level: 1, name: '园区项目' })).toBeInTheDocument();
  });
});

describe('detail drawers', () => {
  it('edit keeps an organization the options no longer list, first and selected', async () => {
    const fake = renderDetail({
      GetProjectCreateOptions: () => Promise.resolve({ organizations: [{ id: 'o1', name: '现有组织' }], resources: [], people: [] }),
      UpdateProject: () => Promise.resolve({ ...shown, name: '改名项目' }),
    });
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: '编辑项目' }));
    const drawer = screen.getByRole('dialog', { name: '编辑项目' });
    const org = within(drawer).getByLabelText('关联组织');
    await waitFor(() => expect(within(org).getAllByRole('option')).toHaveLength(3));
    expect(within(org).getAllByRole('option').map((o) => o.textContent)).toEqual(['暂不关联组织', '已删除组织', '现有组织']);
    expect(org).toHaveValue('o-gone');

    await user.type(within(drawer).getByLabelText('行动事项'), '回访');
    await user.click(within(drawer).getByRole('button', { name: '保存修改' }));
    expect(within(drawer).getByText('请选择下一步行动时间')).toBeInTheDocument();
    fireEvent.change(within(drawer).getByLabelText('计划时间'), { target: { value: '2026-06-01T09:30' } });
    await user.click(within(drawer).getByRole('button', { name: '保存修改' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fake.UpdateProject).toHaveBeenCalledWith(
      expect.objectContaining({ projectId: 'p1', organizationId: 'o-gone', nextActionTitle: '回访', nextActionOwnerName: '李四' }),
    );
    expect(screen.getByRole('heading', { level: 1, name: '改名项目' })).toBeInTheDocument();
  });

  it('progress with the switch off sends no next action and changes the hint', async () => {
    const answer = { ...shown, updates: [{ ...shown.updates![0]!, id: 'u2', title: '方案交流', channel: '电话' }] };
    const fake = renderDetail({ RecordProjectProgress: () => Promise.resolve(answer) });
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: '记录进展' }));
    const drawer = screen.getByRole('dialog', { name: '记录进展' });
    expect(within(drawer).getByText('保存后将新增一条推进记录，并同步更新项目阶段、状态和下一步行动。')).toBeInTheDocument();
    expect(within(drawer).getByText('已删除组织 · 负责人 张三')).toBeInTheDocument();
    await user.click(within(drawer).getByRole('button', { name: '保存进展' }));
    expect(within(drawer).getByText('请输入进展标题')).toBeInTheDocument();
    expect(within(drawer).getByText('请输入进展内容')).toBeInTheDocument();
    expect(within(drawer).getByText('请输入下一步行动事项')).toBeInTheDocument();

    await user.click(within(drawer).getByRole('switch', { name: '同步新的行动' }));
    expect(within(drawer).getByText('保存后将新增一条推进记录，并清除已完成的下一步行动。')).toBeInTheDocument();
    expect(within(drawer).getByLabelText('行动事项')).toBeDisabled();
    await user.click(within(drawer).getByRole('button', { name: '电话' }));
    await user.type(within(drawer).getByLabelText(/进展标题/), '方案交流');
    await user.type(within(drawer).getByLabelText(/进展内容/), '对方认可方案');
    await user.click(within(drawer).getByRole('button', { name: '保存进展' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fake.RecordProjectProgress).toHaveBeenCalledWith(
      expect.objectContaining({
        projectId: 'p1', channel: 'phone', actorName: '我', title: '方案交流', summary: '对方认可方案',
        scheduleNext: false, nextActionTitle: '', nextActionAt: '', nextActionOwnerName: '',
      }),
    );
    expect(screen.getByText('张三 · 电话')).toBeInTheDocument();
  });

  it('archive asks for the reason, then the date, in one place, and leaves for the archived list', async () => {
    const fake = renderDetail({ ArchiveProject: () => Promise.resolve({}) });
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: '关闭项目' }));
    const drawer = screen.getByRole('dialog', { name: '关闭与归档项目' });
    expect(within(drawer).getByRole('radio', { name: /✓ 已完成/ })).toHaveAttribute('aria-checked', 'true');
    fireEvent.change(within(drawer).getByLabelText('关闭日期'), { target: { value: '' } });
    await user.click(within(drawer).getByRole('button', { name: '确认关闭并归档' }));
    expect(within(drawer).getByText('请输入关闭说明')).toBeInTheDocument();
    expect(within(drawer).queryByText('请选择关闭日期')).not.toBeInTheDocument();
    await user.type(within(drawer).getByLabelText(/关闭说明/), '客户预算取消');
    expect(within(drawer).queryByText('请输入关闭说明')).not.toBeInTheDocument();
    await user.click(within(drawer).getByRole('button', { name: '确认关闭并归档' }));
    expect(within(drawer).getByText('请选择关闭日期')).toBeInTheDocument();

    await user.click(within(drawer).getByRole('radio', { name: /暂缓/ }));
    fireEvent.change(within(drawer).getByLabelText('关闭日期'), { target: { value: '2026-05-20' } });
    await user.click(within(drawer).getByRole('button', { name: '确认关闭并归档' }));
    await waitFor(() => expect(window.location.hash).toBe('#/projects?scope=archived&selected=p1'));
    expect(fake.ArchiveProject).toHaveBeenCalledWith({
      projectId: 'p1', conclusion: 'paused', reason: '客户预算取消', finalResult: '',
      closedAt: new Date(2026, 4, 20, 12, 0).toISOString(), ownerName: '我',
    });
  });

  it('keeps the archive drawer open with its input when archiving fails', async () => {
    renderDetail({ ArchiveProject: () => Promise.reject(new Error('项目已归档')) });
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: '关闭项目' }));
    await user.type(screen.getByLabelText(/关闭说明/), '结束');
    await user.click(screen.getByRole('button', { name: '确认关闭并归档' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('项目已归档');
    expect(screen.getByLabelText(/关闭说明/)).toHaveValue('结束');
    await act(async () => undefined);
    expect(window.location.hash).toBe('');
  });
});
