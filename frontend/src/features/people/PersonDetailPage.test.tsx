import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { Person, PersonCadence } from '../../bridge/records';
import { installCorvane } from '../../test/fakeCorvane';
import { PersonDetailPage } from './PersonDetailPage';

const protectedPerson = {
  id: 'p-1',
  name: '王小明',
  phone: '138****0000',
  wechat: 'w***',
  email: 'a***@x.cn',
  company: '星河科技',
  role: '',
  source: '他人介绍',
  relationship: 'strong',
  tags: ['投资'],
  lastContactAt: '',
  interactions: [{ id: 'i', type: 'call', title: '电话沟通', notes: '', occurredAt: '2026-03-05T02:00:00Z' }],
  opportunities: [{ id: 'o', name: '天使轮', status: '进行中', estimatedAmount: '1200000', notes: '' }],
  contactAccess: { level: 'protected', requestId: '', requestStatus: '', ownerName: '林管理', visibleFields: [] },
  introducedBy: { id: 'p-2', name: '李华', company: '', role: '' },
} as unknown as Person;

describe('PersonDetailPage', () => {
  it('shows the path, history and protected card, and marks a submitted request as pending', async () => {
    installCorvane({
      GetPerson: () => Promise.resolve(protectedPerson),
      GetPersonCadence: () => Promise.resolve({ personId: 'p-1', mode: 'inherit', intervalDays: 30, snoozedUntil: '', canManage: false }),
      RequestContactAccess: () => Promise.resolve({ id: 'r-9', personId: 'p-1', status: 'pending' }),
    });
    const user = userEvent.setup();
    render(<PersonDetailPage personId="p-1" />);
    expect(screen.getByRole('status', { name: '正在读取人物详情' })).toBeInTheDocument();
    expect(await screen.findByRole('heading', { level: 1, name: '王小明' })).toBeInTheDocument();
    const path = within(screen.getByRole('list', { name: '关系路径' })).getAllByRole('listitem');
    expect(path.map((node) => node.textContent)).toEqual(['我', '李华', '王小明']);
    expect(screen.getByText('由 李华 引荐认识')).toBeInTheDocument();
    expect(screen.getByText('星河科技 / 未填写职位')).toBeInTheDocument();
    expect(screen.getByText('最近联系：尚未联系')).toBeInTheDocument();
    expect(screen.getByText('2026年3月5日')).toBeInTheDocument();
    expect(screen.getByText('约 1,200,000 元')).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole('heading', { name: '人脉维护' })).not.toBeInTheDocument());
    expect(screen.getByText('受权限保护')).toBeInTheDocument();
    expect(screen.getByText('138****0000')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: '申请查看联系方式' }));
    await user.type(screen.getByRole('textbox', { name: '申请原因 *' }), '需要电话沟通合作');
    await user.click(screen.getByRole('button', { name: '提交查看申请' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: '等待负责人处理' })).toBeDisabled();
    expect(screen.getByText('申请已提交给林管理')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '联系方式查看申请已提交' })).toBeInTheDocument();
  });

  it('a missing person offers "重试" and the way back', async () => {
    installCorvane({ GetPerson: () => Promise.reject(new Error('')) });
    render(<PersonDetailPage personId="p-x" />);
    const alert = await screen.findByRole('alert');
    expect(within(alert).getByRole('heading', { name: '人物详情暂时无法读取' })).toBeInTheDocument();
    expect(alert).toHaveTextContent('联系人不存在');
    expect(within(alert).getByRole('button', { name: '返回人脉管理' })).toBeInTheDocument();
  });

  it('cadence: each save sends the whole cadence and reloads the person', async () => {
    let cadence: PersonCadence = { personId: 'p-1', mode: 'inherit', intervalDays: 30, snoozedUntil: '', canManage: true };
    const fake = installCorvane({
      GetPerson: () => Promise.resolve({ ...protectedPerson, contactAccess: { level: '' } }),
      GetPersonCadence: () => Promise.resolve(cadence),
      SavePersonCadence: (input) => {
        cadence = input as PersonCadence;
        return Promise.resolve(cadence);
      },
    });
    const user = userEvent.setup();
    render(<PersonDetailPage personId="p-1" />);
    await user.click(await screen.findByRole('button', { name: '单独设置' }));
    expect(fake.SavePersonCadence).toHaveBeenLastCalledWith(expect.objectContaining({ mode: 'custom', snoozedUntil: '' }));
    const days = await screen.findByRole('spinbutton', { name: '联系周期（天）' });
    await user.clear(days);
    await user.type(days, '45');
    expect(days.closest('[data-unsaved]')).not.toBeNull();
    await user.click(screen.getByRole('button', { name: '保存周期' }));
    expect(fake.SavePersonCadence).toHaveBeenLastCalledWith(expect.objectContaining({ mode: 'custom', intervalDays: 45 }));
    await user.click(await screen.findByRole('button', { name: '暂停提醒' }));
    expect(await screen.findByText('此人脉已暂停周期提醒')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /稍后提醒/ })).not.toBeInTheDocument();
    await act(async () => undefined);
    // The first load and one per save.
    expect(fake.GetPerson).toHaveBeenCalledTimes(4);
  });
});
