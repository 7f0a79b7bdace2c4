import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import type { OrganizationDetail, OrganizationSummary } from '../../bridge/records';
import { installCorvane } from '../../test/fakeCorvane';
import { OrganizationDetailPage } from './OrganizationDetailPage';
import { OrganizationsPage } from './OrganizationsPage';

function summary(id: string, name: string, fields: Partial<OrganizationSummary> = {}): OrganizationSummary {
  return {
    id,
    name,
    organizationType: '',
    industry: '建筑工程',
    region: '上海',
    relationshipStatus: 'stable',
    contactCount: 2,
    activeRelationCount: 1,
    pendingFollowUps: 0,
    lastActivityAt: '',
    ...fields,
  };
}

function detail(id: string, name: string, fields: Partial<OrganizationDetail> = {}): OrganizationDetail {
  return {
    ...summary(id, name),
    tags: ['重点'],
    keyContacts: [],
    recentActivities: [],
    pendingTasks: [],
    notes: '',
    createdAt: '2026-01-02T03:00:00.000Z',
    relationshipHealth: 74,
    ...fields,
  };
}

afterEach(() => {
  window.location.hash = '';
});

describe('organizations page', () => {
  it('shows an empty list with its totals and the overview prompt', async () => {
    installCorvane({ ListOrganizations: () => Promise.resolve(null) });
    render(<OrganizationsPage />);
    expect(await screen.findByText('没有找到符合条件的组织')).toBeInTheDocument();
    expect(screen.getByText('共 0 个组织')).toBeInTheDocument();
    const pager = screen.getByRole('navigation', { name: '组织分页' });
    expect(within(pager).getAllByRole('button').map((b) => b.textContent)).toEqual(['', '1', '']);
    expect(screen.getByText('选择一个组织查看关系概览')).toBeInTheDocument();
  });

  it('replaces the list by the error when an overview fails, and "重试" selects the first again', async () => {
    const list = [summary('a', '北辰设计院'), summary('b', '城建集团')];
    const fake = installCorvane({
      ListOrganizations: () => Promise.resolve(list),
      GetOrganization: (id) =>
        id === 'b' ? Promise.reject(new Error('组织不存在')) : Promise.resolve(detail('a', '北辰设计院')),
    });
    const user = userEvent.setup();
    render(<OrganizationsPage />);
    const overview = await screen.findByRole('complementary', { name: '组织概览' });
    expect(await within(overview).findByRole('heading', { name: '北辰设计院' })).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: /城建集团/ }));
    expect(await screen.findByRole('alert')).toHaveTextContent('组织不存在');
    expect(screen.queryByRole('region', { name: '组织列表' })).not.toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: '重试' }));
    expect(await screen.findByRole('button', { name: /北辰设计院/, current: true })).toBeInTheDocument();
    expect(fake.ListOrganizations).toHaveBeenCalledTimes(2);
    expect(fake.GetOrganization).toHaveBeenLastCalledWith('a');
  });

  it('checks the name, sends the trimmed record with one tag per word, and opens the new organization', async () => {
    const fake = installCorvane({
      ListOrganizations: () => Promise.resolve([]),
      CreateOrganization: () => Promise.resolve(detail('new-id', '南岭咨询')),
    });
    const user = userEvent.setup();
    render(<OrganizationsPage />);
    await screen.findByText('没有找到符合条件的组织');
    await user.click(screen.getByRole('button', { name: '新增组织' }));
    const drawer = screen.getByRole('dialog', { name: '新增组织' });
    await user.click(within(drawer).getByRole('button', { name: '保存组织' }));
    expect(within(drawer).getByText('请输入组织全称')).toBeInTheDocument();
    expect(fake.CreateOrganization).not.toHaveBeenCalled();

    await user.type(within(drawer).getByLabelText(/组织名称/), '  南岭咨询 ');
    expect(within(drawer).queryByText('请输入组织全称')).not.toBeInTheDocument();
    const tags = within(drawer).getByPlaceholderText('输入标签后按回车添加');
    await user.type(tags, '重点{Enter}  重点 {Enter}');
    expect(within(drawer).getByRole('button', { name: '删除标签 重点' })).toBeInTheDocument();
    await user.click(within(drawer).getByRole('radio', { name: '重点经营' }));
    await user.click(within(drawer).getByRole('button', { name: '保存组织' }));

    await waitFor(() => expect(window.location.hash).toBe('#/organizations/new-id'));
    expect(fake.CreateOrganization).toHaveBeenCalledWith({
      name: '南岭咨询',
      organizationType: '',
      industry: '',
      region: '',
      relationshipStatus: 'key',
      tags: ['重点'],
      notes: '',
    });
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });
});

describe('organization detail page', () => {
  it('saves an edit through UpdateOrganization and shows the answer without reading again', async () => {
    const fake = installCorvane({
      GetOrganization: () => Promise.resolve(detail('a', '北辰设计院', { relationshipHealth: 75 })),
      UpdateOrganization: (input) =>
        Promise.resolve(detail('a', (input as { name: string }).name, { region: '杭州', relationshipHealth: 54 })),
    });
    const user = userEvent.setup();
    render(<OrganizationDetailPage organizationId="a" />);
    expect(await screen.findByRole('heading', { name: '北辰设计院', level: 1 })).toBeInTheDocument();
    expect(screen.getByText('良好\u00a0 75', { normalizer: (t) => t })).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: '编辑组织' }));
    const drawer = screen.getByRole('dialog', { name: '编辑组织' });
    const name = within(drawer).getByLabelText(/组织名称/);
    await user.clear(name);
    await user.type(name, '北辰工程设计集团 ');
    await user.click(within(drawer).getByRole('button', { name: '保存修改' }));

    expect(await screen.findByRole('heading', { name: '北辰工程设计集团', level: 1 })).toBeInTheDocument();
    expect(screen.getByText('待经营\u00a0 54', { normalizer: (t) => t })).toBeInTheDocument();
    expect(fake.UpdateOrganization).toHaveBeenCalledWith(
      expect.objectContaining({ id: 'a', name: '北辰工程设计集团', industry: '建筑工程', region: '上海', tags: ['重点'] }),
    );
    expect(Object.keys(fake.UpdateOrganization!.mock.calls[0]![0] as object)[0]).toBe('id');
    expect(fake.GetOrganization).toHaveBeenCalledTimes(1);
  });

  it('names a missing organization and offers the way back', async () => {
    installCorvane({ GetOrganization: () => Promise.reject('') });
    render(<OrganizationDetailPage organizationId="x" />);
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('组织详情暂时无法读取');
    expect(alert).toHaveTextContent('读取组织详情失败');
    await userEvent.click(within(alert).getByRole('button', { name: '返回组织管理' }));
    expect(window.location.hash).toBe('#/organizations');
  });
});
