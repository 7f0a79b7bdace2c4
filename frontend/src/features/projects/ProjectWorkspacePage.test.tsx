import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { deferred, installCorvane } from '../../test/fakeCorvane';
import { ProjectWorkspacePage } from './ProjectWorkspacePage';
import { archived, project, workspace } from './fixtures.testutil';

const ws = workspace(
  [project('a', { name: '智慧园区', ownerName: '张三' }), project('b', { name: '消防改造', ownerName: '李四' })],
  [
    archived('x', { name: '旧项目', conclusion: 'terminated', reason: '预算取消' }),
    archived('y', { name: '已交付项目', conclusion: 'paused', finalResult: '完成一期', archiveOwnerName: '我' }),
  ],
);

describe('project workspace', () => {
  it('shows the fixed text when loading fails and loads again on request', async () => {
    const fake = installCorvane({
      GetProjectWorkspace: () => Promise.reject(new Error('网络断开')),
    });
    render(<ProjectWorkspacePage />);
    expect(await screen.findByText('项目数据暂时无法加载，请稍后重试。')).toBeInTheDocument();
    expect(screen.queryByText('网络断开')).not.toBeInTheDocument();
    fake.GetProjectWorkspace!.mockImplementation(() => Promise.resolve(ws));
    await userEvent.click(screen.getByRole('button', { name: '重新加载' }));
    expect(await screen.findByRole('heading', { name: '项目管理' })).toBeInTheDocument();
    expect(fake.GetProjectWorkspace).toHaveBeenLastCalledWith('');
  });

  it('moves the selection to the first remaining project when a filter removes it', async () => {
    installCorvane({ GetProjectWorkspace: () => Promise.resolve(ws) });
    const user = userEvent.setup();
    render(<ProjectWorkspacePage />);
    const summary = await screen.findByRole('complementary', { name: '项目摘要' });
    expect(within(summary).getByRole('heading', { name: '智慧园区' })).toBeInTheDocument();
    await user.selectOptions(screen.getByRole('combobox', { name: '负责人：' }), '李四');
    expect(within(summary).getByRole('heading', { name: '消防改造' })).toBeInTheDocument();
    expect(screen.getByText('共 1 个项目')).toBeInTheDocument();
    await user.type(screen.getByRole('searchbox', { name: '搜索项目' }), '不存在');
    expect(within(summary).getByText('选择项目后查看推进摘要')).toBeInTheDocument();
    expect(screen.getByText('暂无项目机会')).toBeInTheDocument();
  });

  it('opens the archived list on a route id that is not archived with the first archived project', async () => {
    installCorvane({ GetProjectWorkspace: () => Promise.resolve(ws) });
    render(<ProjectWorkspacePage scope="archived" selectedId="a" />);
    const summary = await screen.findByRole('complementary', { name: '已归档项目摘要' });
    expect(within(summary).getByRole('heading', { name: '旧项目' })).toBeInTheDocument();
    expect(within(summary).getByText('已终止')).toBeInTheDocument();
  });

  it('reactivates the selected archived project and returns to the projects in progress', async () => {
    const answer = deferred<unknown>();
    const back = workspace([project('y', { name: '已交付项目' }), ...(ws.projects ?? [])], [archived('x')]);
    back.selectedProjectId = 'y';
    const fake = installCorvane({
      GetProjectWorkspace: () => Promise.resolve(ws),
      ReactivateProject: () => answer.promise,
    });
    render(<ProjectWorkspacePage scope="archived" selectedId="y" />);
    const summary = await screen.findByRole('complementary', { name: '已归档项目摘要' });
    expect(within(summary).getByText('我（当前用户）')).toBeInTheDocument();
    fireEvent.click(within(summary).getByRole('button', { name: '重新激活' }));
    expect(within(summary).getByRole('button', { name: '激活中…' })).toBeDisabled();
    await waitFor(() => expect(fake.ReactivateProject).toHaveBeenCalledWith({ projectId: 'y', actorName: '我' }));
    await act(async () => answer.resolve(back));
    expect(screen.getByRole('button', { name: '进行中 3' })).toHaveAttribute('aria-pressed', 'true');
    const active = screen.getByRole('complementary', { name: '项目摘要' });
    expect(within(active).getByRole('heading', { name: '已交付项目' })).toBeInTheDocument();
  });

  it('shows a failed reactivation above the buttons and stays on the archived list', async () => {
    installCorvane({
      GetProjectWorkspace: () => Promise.resolve(ws),
      ReactivateProject: () => Promise.reject(new Error('项目未归档')),
    });
    render(<ProjectWorkspacePage scope="archived" selectedId="x" />);
    await userEvent.click(await screen.findByRole('button', { name: '重新激活' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('项目未归档');
    expect(screen.getByRole('button', { name: '已归档 2' })).toHaveAttribute('aria-pressed', 'true');
  });
});

describe('new project drawer', () => {
  it('checks the name, sends 10:00 local without a time, and lands on the new project', async () => {
    const saved = deferred<unknown>();
    const created = workspace([project('n', { name: '新项目' }), ...(ws.projects ?? [])], ws.archivedProjects ?? []);
    created.selectedProjectId = 'n';
    const fake = installCorvane({
      GetProjectWorkspace: () => Promise.resolve(ws),
      GetProjectCreateOptions: () => Promise.reject(new Error('x')),
      CreateProject: () => saved.promise,
    });
    const user = userEvent.setup();
    render(<ProjectWorkspacePage />);
    await user.selectOptions(await screen.findByRole('combobox', { name: '状态：' }), 'risk');
    await user.click(screen.getByRole('button', { name: '新增项目' }));
    const drawer = screen.getByRole('dialog', { name: '新增项目' });
    expect(await within(drawer).findByText('组织、资源或负责人选项暂时无法加载')).toBeInTheDocument();

    await user.click(within(drawer).getByRole('button', { name: '保存项目' }));
    expect(within(drawer).getByText('请输入项目名称')).toBeInTheDocument();
    await user.type(within(drawer).getByLabelText(/项目名称/), ' 新项目 ');
    expect(within(drawer).queryByText('请输入项目名称')).not.toBeInTheDocument();
    await user.type(within(drawer).getByLabelText('行动标题'), '确认需求');
    fireEvent.change(within(drawer).getByLabelText('计划日期'), { target: { value: '2026-06-01' } });
    fireEvent.change(within(drawer).getByLabelText('计划时间'), { target: { value: '' } });
    await user.type(within(drawer).getByLabelText('项目备注'), '背景');
    expect(within(drawer).getByText('2 / 500')).toBeInTheDocument();
    await user.click(within(drawer).getByRole('button', { name: '保存项目' }));

    expect(fake.CreateProject).toHaveBeenCalledWith({
      name: '新项目', organizationId: '', sourceResourceId: '', ownerPersonId: '', stage: 'lead', status: 'active',
      nextActionTitle: '确认需求', nextActionAt: new Date(2026, 5, 1, 10, 0).toISOString(),
      nextActionOwnerName: '我', notes: '背景',
    });
    expect(within(drawer).getByRole('button', { name: '保存中…' })).toBeDisabled();
    expect(within(drawer).getByLabelText(/项目名称/)).toBeDisabled();
    fireEvent.keyDown(drawer, { key: 'Escape' });
    expect(screen.getByRole('dialog', { name: '新增项目' })).toBeInTheDocument();

    await act(async () => saved.resolve(created));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(screen.getByRole('combobox', { name: '状态：' })).toHaveValue('all');
    const summary = screen.getByRole('complementary', { name: '项目摘要' });
    expect(within(summary).getByRole('heading', { name: '新项目' })).toBeInTheDocument();
  });

  it('keeps the form and shows the failure when saving fails', async () => {
    installCorvane({
      GetProjectWorkspace: () => Promise.resolve(ws),
      GetProjectCreateOptions: () => Promise.resolve({ organizations: [], resources: [], people: [] }),
      CreateProject: () => Promise.reject('[CV_TIMEOUT]'),
    });
    const user = userEvent.setup();
    render(<ProjectWorkspacePage />);
    await user.click(await screen.findByRole('button', { name: '新增项目' }));
    await user.type(screen.getByLabelText(/项目名称/), '保留的名字');
    await user.click(screen.getByRole('button', { name: '保存项目' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('等待团队服务响应超时');
    expect(screen.getByLabelText(/项目名称/)).toHaveValue('保留的名字');
  });
});
