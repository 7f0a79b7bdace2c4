import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { Principal, TeamMember } from '../../bridge/records';
import { installCorvane } from '../../test/fakeCorvane';
import { TeamMembersPage } from './TeamMembersPage';

const ME: Principal = {
  userId: 'u-admin',
  workspaceId: 'w',
  workspaceName: '星河团队',
  displayName: '林管理',
  username: 'lin.admin',
  role: 'admin',
  mustChangePassword: false,
};

function member(userId: string, displayName: string, fields: Partial<TeamMember> = {}): TeamMember {
  return {
    userId,
    displayName,
    username: userId,
    role: 'member',
    status: 'active',
    createdAt: '2026-01-05T02:00:00.000Z',
    mustChangePassword: false,
    ...fields,
  };
}

const TEAM = [
  member('u-admin', '林管理', { username: 'lin.admin', role: 'admin' }),
  member('u-zhou', '周明', { username: 'ZhouMing' }),
  member('u-chen', '陈思', { status: 'disabled' }),
];

function renderPage(handlers: Parameters<typeof installCorvane>[0] = {}) {
  const fake = installCorvane({ ListTeamMembers: () => Promise.resolve(TEAM), ...handlers });
  render(<TeamMembersPage user={ME} />);
  return { fake, user: userEvent.setup() };
}

const summary = () => screen.getByRole('region', { name: '成员汇总' });

describe('team members page', () => {
  it('counts every account, marks the own row without a menu, and searches across letter case', async () => {
    const { user } = renderPage();
    const own = (await screen.findByText('团队创建者 · 你')).closest('tr')!;
    expect(within(own).getByText('当前账号')).toBeInTheDocument();
    expect(within(own).queryByRole('button')).not.toBeInTheDocument();
    expect(within(summary()).getByText('团队成员').nextSibling).toHaveTextContent('3');
    expect(within(summary()).getByText('启用中的账号').nextSibling).toHaveTextContent('2');

    await user.type(screen.getByRole('searchbox', { name: '搜索姓名或用户名' }), 'zhoum');
    expect(screen.getByRole('button', { name: '管理 周明' })).toBeInTheDocument();
    expect(screen.queryByText('陈思')).not.toBeInTheDocument();
    expect(within(summary()).getByText('团队成员').nextSibling).toHaveTextContent('3');
  });

  it('opens the row menu on its first item, moves with the arrows and opens the dialog of the item', async () => {
    const { user } = renderPage();
    await user.click(await screen.findByRole('button', { name: '管理 周明' }));
    const menu = screen.getByRole('menu', { name: '管理 周明' });
    const items = within(menu).getAllByRole('menuitem');
    expect(items.map((i) => i.textContent)).toEqual(['设为管理员', '重置密码', '停用账号']);
    expect(items[0]).toHaveFocus();
    await user.keyboard('{ArrowUp}');
    expect(items[2]).toHaveFocus();
    await user.keyboard('{ArrowDown}{ArrowDown}');
    expect(items[1]).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: '重置 周明 的密码' })).toBeInTheDocument();
  });

  it('shows the service refusal as it comes and keeps the dialog, which Escape does not close', async () => {
    const { user, fake } = renderPage({
      UpdateTeamMemberStatus: () =>
        Promise.reject(new Error('必须保留至少一名启用中的管理员')),
    });
    await user.click(await screen.findByRole('button', { name: '管理 周明' }));
    await user.click(screen.getByRole('menuitem', { name: '停用账号' }));
    const dialog = screen.getByRole('alertdialog', { name: '停用 周明 的账号' });
    await user.keyboard('{Escape}');
    expect(dialog).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: '确认停用' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent(/^必须保留至少一名启用中的管理员$/);
    expect(fake.UpdateTeamMemberStatus).toHaveBeenCalledWith({ memberId: 'u-zhou', status: 'disabled' });
    await user.click(within(dialog).getByRole('button', { name: '关闭' }));
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
  });

  it('refuses a short reset password before sending and reloads after a reset', async () => {
    const { user, fake } = renderPage({ ResetTeamMemberPassword: () => Promise.resolve(undefined) });
    await user.click(await screen.findByRole('button', { name: '管理 陈思' }));
    await user.click(screen.getByRole('menuitem', { name: '重置密码' }));
    const dialog = screen.getByRole('dialog', { name: '重置 陈思 的密码' });
    const field = within(dialog).getByLabelText('新的临时密码');
    expect(field).toHaveFocus();
    await user.type(field, '1234567');
    await user.click(within(dialog).getByRole('button', { name: '确认重置' }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent('密码至少需要 8 个字符');
    expect(fake.ResetTeamMemberPassword).not.toHaveBeenCalled();
    await user.type(field, '8');
    expect(within(dialog).queryByRole('alert')).not.toBeInTheDocument();
    await user.click(within(dialog).getByRole('checkbox', { name: '成员下次登录后必须修改密码' }));
    await user.click(within(dialog).getByRole('button', { name: '确认重置' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fake.ResetTeamMemberPassword).toHaveBeenCalledWith({
      memberId: 'u-chen',
      password: '12345678',
      mustChangePassword: false,
    });
    expect(fake.ListTeamMembers).toHaveBeenCalledTimes(2);
  });

  it('keeps typed values between openings, checks locally, sends as typed and appends the new account', async () => {
    const created = member('u-new', '新同事', { username: 'abc' });
    const { user, fake } = renderPage({
      CreateTeamMember: () => Promise.resolve(created),
    });
    await screen.findByText('团队创建者 · 你');
    await user.click(screen.getByRole('button', { name: '添加成员' }));
    let drawer = screen.getByRole('dialog', { name: '添加成员' });
    await user.type(within(drawer).getByLabelText(/成员姓名/), '新同事');
    await user.type(within(drawer).getByLabelText(/登录用户名/), ' ab ');
    await user.type(within(drawer).getByLabelText(/^初始密码/), 'password1');
    await user.click(within(drawer).getByRole('button', { name: '取消' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: '添加成员' }));
    drawer = screen.getByRole('dialog', { name: '添加成员' });
    expect(within(drawer).getByLabelText(/登录用户名/)).toHaveValue(' ab ');
    await user.click(within(drawer).getByRole('button', { name: '创建成员账号' }));
    expect(within(drawer).getByRole('alert')).toHaveTextContent('用户名需要 3 到 64 个字符');
    expect(fake.CreateTeamMember).not.toHaveBeenCalled();

    const username = within(drawer).getByLabelText(/登录用户名/);
    await user.clear(username);
    expect(within(drawer).queryByRole('alert')).not.toBeInTheDocument();
    await user.type(username, ' abc ');
    await user.click(within(drawer).getByRole('button', { name: /管理员/ }));
    await user.click(within(drawer).getByRole('button', { name: '创建成员账号' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(fake.CreateTeamMember).toHaveBeenCalledWith({
      displayName: '新同事',
      username: ' abc ',
      password: 'password1',
      role: 'admin',
      mustChangePassword: true,
    });
    expect(screen.getByText('新同事')).toBeInTheDocument();
    expect(fake.ListTeamMembers).toHaveBeenCalledTimes(1);

    await user.click(screen.getByRole('button', { name: '添加成员' }));
    expect(within(screen.getByRole('dialog', { name: '添加成员' })).getByLabelText(/登录用户名/)).toHaveValue('');
  });

  it('shows the fallback text for a coded failure and reloads on "重试"', async () => {
    const { user, fake } = renderPage({ ListTeamMembers: () => Promise.reject(new Error('[CV_TIMEOUT]')) });
    expect(await screen.findByRole('alert')).toHaveTextContent('操作未完成，请稍后重试');
    fake.ListTeamMembers!.mockImplementation(() => Promise.resolve(TEAM));
    await user.click(screen.getByRole('button', { name: '重试' }));
    expect(await screen.findByText('团队创建者 · 你')).toBeInTheDocument();
  });
});
