import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { ContactAccessRecord, ContactAccessWorkspace } from '../../bridge/records';
import { deferred, installCorvane } from '../../test/fakeCorvane';
import { ContactAccessRequestDrawer } from './ContactAccessRequestDrawer';
import { ContactApprovalsPage } from './ContactApprovalsPage';

const person = { id: 'p-1', name: '王小明', company: '', role: 'CTO' };

function record(id: string, requesterName: string): ContactAccessRecord {
  return {
    id,
    personId: 'p-1',
    personName: '王小明',
    personCompany: '星河科技',
    personRole: '',
    requesterUserId: 'u-2',
    requesterName,
    ownerUserId: 'u-1',
    ownerName: '林管理',
    fields: ['phone', 'wechat'],
    reason: '项目合作需要联系',
    status: 'pending',
    createdAt: new Date(Date.now() - 2 * 3_600_000).toISOString(),
    decidedAt: '',
    canProcess: true,
    requesterUsername: 'zhao',
  };
}

describe('ContactAccessRequestDrawer', () => {
  it('checks the fields before the reason, and sends the reason untrimmed', async () => {
    const fake = installCorvane({ RequestContactAccess: () => Promise.resolve(record('r-1', '赵成员')) });
    const onRequested = vi.fn();
    const user = userEvent.setup();
    render(<ContactAccessRequestDrawer person={person} open onClose={() => undefined} onRequested={onRequested} />);
    const drawer = screen.getByRole('dialog', { name: '申请查看联系方式' });
    expect(within(drawer).getByText('未填写公司 / CTO')).toBeInTheDocument();
    const reason = within(drawer).getByRole('textbox', { name: '申请原因 *' });
    expect(reason).toHaveFocus();
    for (const name of ['手机号', '微信', '邮箱']) await user.click(within(drawer).getByRole('button', { name }));
    await user.type(reason, ' 四个字 ');
    await user.click(within(drawer).getByRole('button', { name: '提交查看申请' }));
    expect(within(drawer).getByRole('alert')).toHaveTextContent('请选择需要查看的联系方式');
    expect(within(drawer).getByRole('group', { name: '需要查看的联系方式' })).toHaveClass('toggle-group--invalid');

    await user.click(within(drawer).getByRole('button', { name: '微信' }));
    expect(within(drawer).queryByRole('alert')).not.toBeInTheDocument();
    await user.click(within(drawer).getByRole('button', { name: '手机号' }));
    await user.click(within(drawer).getByRole('button', { name: '提交查看申请' }));
    expect(within(drawer).getByRole('alert')).toHaveTextContent('申请原因至少需要 5 个字符');
    expect(reason).toHaveAttribute('aria-invalid', 'true');
    expect(fake.RequestContactAccess).not.toHaveBeenCalled();

    await user.type(reason, '们');
    await user.click(within(drawer).getByRole('button', { name: '提交查看申请' }));
    expect(fake.RequestContactAccess).toHaveBeenCalledWith({ personId: 'p-1', fields: ['wechat', 'phone'], reason: ' 四个字 们' });
    expect(onRequested).toHaveBeenCalledWith(expect.objectContaining({ id: 'r-1' }));
    expect(reason).toHaveValue('');
  });

  it('Escape waits while submitting; the close button does not', async () => {
    const answer = deferred<ContactAccessRecord>();
    installCorvane({ RequestContactAccess: () => answer.promise });
    const onClose = vi.fn();
    const user = userEvent.setup();
    render(<ContactAccessRequestDrawer person={person} open onClose={onClose} onRequested={() => undefined} />);
    await user.type(screen.getByRole('textbox', { name: '申请原因 *' }), '需要联系对方');
    await user.click(screen.getByRole('button', { name: '提交查看申请' }));
    expect(screen.getByRole('button', { name: '提交中…' })).toBeDisabled();
    await user.keyboard('{Escape}');
    expect(onClose).not.toHaveBeenCalled();
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: '关闭' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    await act(async () => answer.reject('[CV_TIMEOUT]'));
  });
});

describe('ContactApprovalsPage', () => {
  const workspace = (pending: ContactAccessRecord[], grants: ContactAccessRecord[]): ContactAccessWorkspace => ({
    summary: { pending: pending.length, grants: grants.length, handled: 4 },
    pending,
    grants,
  });

  it('approves through the dialog, reloads quietly and reports the new count', async () => {
    let answer: ContactAccessWorkspace = workspace([record('r-1', '赵成员'), record('r-2', '钱成员')], []);
    const fake = installCorvane({
      GetContactAccessWorkspace: () => Promise.resolve(answer),
      DecideContactAccess: () => Promise.resolve(record('r-1', '赵成员')),
    });
    const reported = vi.fn();
    const user = userEvent.setup();
    render(<ContactApprovalsPage onPendingCount={reported} />);
    expect(screen.getByText('正在读取联系方式申请…')).toBeInTheDocument();
    expect(await screen.findByText('2 项待处理')).toBeInTheDocument();
    expect(reported).toHaveBeenLastCalledWith(2);
    expect(screen.getByRole('tab', { name: '待处理 2' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getAllByText('等待 2 小时')).toHaveLength(2);

    const first = screen.getAllByRole('row')[1]!;
    await user.click(within(first).getByRole('button', { name: '同意查看' }));
    const dialog = screen.getByRole('dialog', { name: '同意 赵成员 查看联系方式' });
    expect(dialog).toHaveTextContent('申请人：赵成员');
    answer = workspace([record('r-2', '钱成员')], [record('r-1', '赵成员')]);
    await user.click(within(dialog).getByRole('button', { name: '确认同意' }));
    expect(fake.DecideContactAccess).toHaveBeenCalledWith({ requestId: 'r-1', approve: true });
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(screen.queryByText('正在读取联系方式申请…')).not.toBeInTheDocument();
    expect(await screen.findByText('1 项待处理')).toBeInTheDocument();
    expect(reported).toHaveBeenLastCalledWith(1);

    await user.click(screen.getByRole('tab', { name: '授权管理' }));
    await user.click(screen.getByRole('button', { name: '撤销授权' }));
    expect(screen.getByRole('dialog', { name: '撤销 赵成员 的联系方式授权' })).toBeInTheDocument();
  });

  it('shows a failed action in the dialog and a failed load with "重试"', async () => {
    let fail = true;
    installCorvane({
      GetContactAccessWorkspace: () =>
        fail ? Promise.reject(new Error('服务暂不可用')) : Promise.resolve(workspace([record('r-1', '赵成员')], [])),
      DecideContactAccess: () => Promise.reject(new Error('只有联系人负责人或管理员可以处理')),
    });
    const user = userEvent.setup();
    render(<ContactApprovalsPage onPendingCount={() => undefined} />);
    expect(await screen.findByRole('alert')).toHaveTextContent('服务暂不可用');
    fail = false;
    await user.click(screen.getByRole('button', { name: '重试' }));
    await user.click(await screen.findByRole('button', { name: '拒绝' }));
    const dialog = screen.getByRole('dialog', { name: '拒绝 赵成员 的查看申请' });
    await user.click(within(dialog).getByRole('button', { name: '确认拒绝' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('只有联系人负责人或管理员可以处理');
  });
});
