import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { Person } from '../../bridge/records';
import { deferred, installCorvane } from '../../test/fakeCorvane';
import { PeoplePage } from './PeoplePage';

function person(id: string, name: string, extra: Partial<Person> = {}): Person {
  return {
    id,
    name,
    phone: '',
    wechat: '',
    email: '',
    company: '',
    role: '',
    industry: '',
    relationship: 'normal',
    source: '直接认识',
    tags: [],
    notes: '',
    lastContactAt: '',
    nextFollowUpAt: '',
    nextFollowUpNote: '',
    createdAt: '',
    updatedAt: '',
    interactions: [],
    opportunities: [],
    contactAccess: { level: '', requestId: '', requestStatus: '', ownerName: '', visibleFields: [] },
    introducedBy: null,
    ...extra,
  };
}

const rowNames = () =>
  screen
    .getAllByRole('row')
    .slice(1)
    .map((row) => row.getAttribute('aria-label'));

describe('PeoplePage', () => {
  it('shows the skeleton, then a failure with "重试" that loads again', async () => {
    let answer = deferred<Person[]>();
    installCorvane({ ListPeople: () => answer.promise });
    const user = userEvent.setup();
    render(<PeoplePage />);
    expect(screen.getByRole('status', { name: '正在读取联系人' })).toBeInTheDocument();
    await act(async () => answer.reject(new Error('服务暂不可用')));
    expect(screen.getByRole('alert')).toHaveTextContent('服务暂不可用');
    answer = deferred();
    await user.click(screen.getByRole('button', { name: '重试' }));
    expect(screen.getByRole('status', { name: '正在读取联系人' })).toBeInTheDocument();
    await act(async () => answer.resolve([person('a', '王小明')]));
    expect(rowNames()).toEqual(['王小明']);
  });

  it('adds a contact: name required, the new row on top without a reload, the message hides on click', async () => {
    const fake = installCorvane({
      ListPeople: () => Promise.resolve([person('a', '王小明'), person('b', '李华', { company: '山海资本' })]),
      CreatePerson: (input) => Promise.resolve(person('c', (input as Person).name, { tags: (input as Person).tags })),
    });
    const user = userEvent.setup();
    render(<PeoplePage />);
    await screen.findByRole('row', { name: '王小明' });

    await user.click(screen.getByRole('button', { name: '新增联系人' }));
    const drawer = screen.getByRole('dialog', { name: '新增联系人' });
    const name = within(drawer).getByRole('textbox', { name: '姓名' });
    expect(name).toHaveFocus();
    await user.type(name, '   ');
    await user.click(within(drawer).getByRole('button', { name: '保存联系人' }));
    expect(within(drawer).getByText('请输入联系人姓名')).toBeInTheDocument();
    expect(fake.CreatePerson).not.toHaveBeenCalled();
    await user.type(name, '周');
    expect(within(drawer).queryByText('请输入联系人姓名')).not.toBeInTheDocument();

    await user.type(within(drawer).getByRole('textbox', { name: '标签' }), '设计, 投资，  设计  客户');
    expect(within(drawer).getByRole('list', { name: '标签预览' })).toHaveTextContent('设计投资客户');
    await user.selectOptions(within(drawer).getByRole('combobox', { name: '认识方式' }), '他人介绍');
    await user.click(within(drawer).getByRole('searchbox', { name: '搜索中间人' }));
    await user.click(within(drawer).getByRole('button', { name: /李华/ }));
    expect(within(drawer).getByRole('button', { name: '移除中间人李华' })).toBeInTheDocument();
    await user.click(within(drawer).getByRole('button', { name: '保存联系人' }));

    expect(fake.CreatePerson).toHaveBeenCalledWith(
      expect.objectContaining({ name: '周', source: '他人介绍', introducerPersonId: 'b', tags: ['设计', '投资', '客户'], email: '' }),
    );
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(rowNames()).toEqual(['周', '王小明', '李华']);
    expect(fake.ListPeople).toHaveBeenCalledTimes(1);
    const message = screen.getByRole('button', { name: '已保存联系人：周' });
    await user.click(message);
    expect(screen.queryByRole('button', { name: '已保存联系人：周' })).not.toBeInTheDocument();
  });

  it('a failed save keeps the fields and shows the service text', async () => {
    installCorvane({ ListPeople: () => Promise.resolve([]), CreatePerson: () => Promise.reject(new Error('姓名不能为空')) });
    const user = userEvent.setup();
    render(<PeoplePage />);
    await user.click(await screen.findByRole('button', { name: '新增联系人' }));
    const drawer = screen.getByRole('dialog', { name: '新增联系人' });
    await user.type(within(drawer).getByRole('textbox', { name: '姓名' }), '周{Enter}');
    expect(await within(drawer).findByRole('alert')).toHaveTextContent('姓名不能为空');
    expect(within(drawer).getByRole('textbox', { name: '姓名' })).toHaveValue('周');
  });

  it('filters to page 1, keeps the page on sort, and clears filters', async () => {
    const people = Array.from({ length: 17 }, (_, i) =>
      person(`p${i}`, `联系人${i + 1}`, { tags: i % 2 ? ['投资'] : [] }),
    );
    installCorvane({ ListPeople: () => Promise.resolve(people) });
    const user = userEvent.setup();
    render(<PeoplePage />);
    await screen.findByText('共 17 位联系人');
    await user.click(screen.getByRole('button', { name: '3' }));
    expect(rowNames()).toEqual(['联系人17']);
    await user.selectOptions(screen.getByRole('combobox', { name: '联系人排序' }), 'oldest');
    expect(screen.getByRole('button', { name: '3' })).toHaveAttribute('aria-current', 'page');
    await user.selectOptions(screen.getByRole('combobox', { name: '按标签筛选' }), '投资');
    expect(screen.getByText('共 8 位联系人')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '1' })).toHaveAttribute('aria-current', 'page');
    await user.type(screen.getByRole('searchbox', { name: '搜索联系人' }), '没有这个人');
    expect(screen.getByText('没有找到符合条件的联系人')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '清除筛选' }));
    expect(screen.getByText('共 17 位联系人')).toBeInTheDocument();
    expect(screen.getByRole('searchbox', { name: '搜索联系人' })).toHaveValue('');
  });

  it('Enter on a row and "查看详情" in its menu open the person', async () => {
    installCorvane({ ListPeople: () => Promise.resolve([person('p-9', '王小明')]) });
    const user = userEvent.setup();
    render(<PeoplePage />);
    const row = await screen.findByRole('row', { name: '王小明' });
    row.focus();
    await user.keyboard('{Enter}');
    expect(window.location.hash).toBe('#/people/p-9');
    window.location.hash = '';
    await user.click(screen.getByRole('button', { name: '王小明更多操作' }));
    expect(screen.queryByRole('menuitem', { name: '申请查看联系方式' })).not.toBeInTheDocument();
    await user.click(screen.getByRole('menuitem', { name: '查看详情' }));
    expect(window.location.hash).toBe('#/people/p-9');
  });
});
