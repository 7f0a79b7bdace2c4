import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { Resource, ResourceCandidate, ResourceWorkspace } from '../../bridge/records';
import { installCorvane } from '../../test/fakeCorvane';
import { ResourceMatchingPage } from './ResourceMatchingPage';

function resource(id: string, fields: Partial<Resource> = {}): Resource {
  return {
    id,
    type: 'demand',
    title: id,
    description: '',
    industry: '',
    region: '',
    status: 'active',
    ownerPersonId: 'o',
    ownerName: '赵经理',
    updatedAt: '',
    tags: [],
    ...fields,
  };
}

const node = (id: string, name: string) => ({ id, name, subtitle: '', initial: name[0]! });

function candidate(id: string, name: string, fields: Partial<ResourceCandidate> = {}): ResourceCandidate {
  return {
    id,
    name,
    company: '华建',
    role: '总工',
    initial: name[0]!,
    score: 60,
    tags: ['消防'],
    summary: '',
    reasons: ['共同标签：消防'],
    pathNodes: [node('me', '我'), node(id, name)],
    pathSteps: [{ label: '负责维护', verified: true }],
    interactions: [],
    ...fields,
  };
}

const resources = [
  resource('r1', { title: '消防改造总包', region: '上海' }),
  resource('r2', { title: '园区招商', region: '北京' }),
  resource('r3', { title: '绿色债券', region: '北京', type: 'supply' }),
];

function workspace(selected: string, candidates: ResourceCandidate[]): ResourceWorkspace {
  return { resources, selectedResourceId: selected, candidates, selectedCandidateId: candidates[0]?.id ?? '', demo: false };
}

const wang = candidate('p1', '王工', {
  pathNodes: [node('me', '我'), node('u2', '李同事'), node('p1', '王工')],
  pathSteps: [
    { label: '团队同事', verified: true },
    { label: '一般认识', verified: false },
  ],
});
const byId: Record<string, ResourceWorkspace> = {
  '': workspace('r1', [wang, candidate('p2', '陈工')]),
  r1: workspace('r1', [wang, candidate('p2', '陈工')]),
  r2: workspace('r2', [candidate('p3', '周总')]),
  r3: workspace('r3', []),
};

function install(extra: Record<string, (...args: unknown[]) => unknown> = {}) {
  return installCorvane({
    GetResourceMatching: (id) => Promise.resolve(byId[id as string]),
    ...extra,
  });
}

const columnOf = (name: RegExp) => screen.getByRole('heading', { name }).closest('section')!;

// Whole user flows through the drawers; a busy machine needs more than the default 5 s.
describe('resource matching page', { timeout: 20_000 }, () => {
  it('asks for a resource only when another one is chosen, and draws the path step by step', async () => {
    const fake = install();
    const user = userEvent.setup({ delay: null });
    render(<ResourceMatchingPage />);
    const card = await screen.findByRole('button', { name: /消防改造总包/ });
    expect(card).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('heading', { name: '智能匹配 · 2 位' })).toBeInTheDocument();

    await user.click(card);
    expect(fake.GetResourceMatching).toHaveBeenCalledTimes(1);

    const path = within(columnOf(/可信关系路径/)).getByRole('list', { name: '关系路径' });
    const items = within(path).getAllByRole('listitem');
    const text = (li: HTMLElement) => li.querySelector('.trust-path__name, .trust-path__label')?.textContent;
    expect(items.map(text)).toEqual(['我', '团队同事', '李同事', '一般认识', '王工']);
    expect(items[3]).toHaveClass('trust-path__step--unverified');
    expect(items[1]).not.toHaveClass('trust-path__step--unverified');

    await user.click(screen.getByRole('button', { name: /园区招商/ }));
    expect(fake.GetResourceMatching).toHaveBeenLastCalledWith('r2');
    expect(await screen.findByRole('heading', { name: '智能匹配 · 1 位' })).toBeInTheDocument();
    expect(within(columnOf(/可信关系路径/)).getByText('周总', { selector: '.path-panel__name' })).toBeInTheDocument();
  });

  it('moves the selection when filters hide it, and keeps it hidden when nothing is left', async () => {
    const fake = install();
    const user = userEvent.setup({ delay: null });
    render(<ResourceMatchingPage />);
    await screen.findByRole('button', { name: /消防改造总包/ });

    await user.selectOptions(screen.getByRole('combobox', { name: '地区：' }), '北京');
    expect(fake.GetResourceMatching).toHaveBeenLastCalledWith('r2');
    expect(await screen.findByRole('heading', { name: '智能匹配 · 1 位' })).toBeInTheDocument();
    expect(screen.getByText('共 2 条资源')).toBeInTheDocument();

    await user.type(screen.getByRole('searchbox', { name: '搜索资源' }), '不存在');
    expect(fake.GetResourceMatching).toHaveBeenCalledTimes(2);
    expect(screen.getByText('暂无资源')).toBeInTheDocument();
    expect(screen.getByText('选择或新增资源后开始匹配')).toBeInTheDocument();
    expect(screen.getByText('暂无可信关系路径')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '发起对接' })).toBeDisabled();
  });

  it('shows the fixed text on a failed load and loads again with an empty id', async () => {
    const fake = installCorvane({ GetResourceMatching: () => Promise.reject(new Error('网络断开')) });
    const user = userEvent.setup({ delay: null });
    render(<ResourceMatchingPage />);
    expect(await screen.findByText('资源匹配数据暂时无法加载，请稍后重试。')).toBeInTheDocument();
    expect(screen.queryByText('网络断开')).not.toBeInTheDocument();
    fake.GetResourceMatching!.mockImplementation(() => Promise.resolve(byId['']));
    await user.click(screen.getByRole('button', { name: '重新加载' }));
    expect(await screen.findByRole('heading', { name: '资源匹配' })).toBeInTheDocument();
    expect(fake.GetResourceMatching).toHaveBeenLastCalledWith('');
  });

  it('creates a resource with its tags and owner, then shows what the service selected', async () => {
    const created = workspace('r3', []);
    const fake = install({
      ListPeople: () => Promise.resolve([{ id: 'p9', name: '孙总', company: '远景', role: '董事', tags: [] }]),
      CreateResource: () => Promise.resolve(created),
    });
    const user = userEvent.setup({ delay: null });
    render(<ResourceMatchingPage />);
    await user.type(await screen.findByRole('searchbox', { name: '搜索资源' }), '园区');
    await user.click(screen.getByRole('button', { name: '新增资源' }));
    const drawer = screen.getByRole('dialog', { name: '新增资源' });

    await user.click(within(drawer).getByRole('button', { name: '保存并匹配' }));
    expect(within(drawer).getByText('请输入资源标题')).toBeInTheDocument();
    expect(within(drawer).getByText('请输入详细说明')).toBeInTheDocument();
    await user.type(within(drawer).getByLabelText(/资源标题/), '绿色债券');
    expect(within(drawer).queryByText('请输入资源标题')).not.toBeInTheDocument();

    const tagBox = within(drawer).getByLabelText('资源标签');
    await user.type(tagBox, ' 消防 {Enter}');
    await user.type(tagBox, '消防{Enter}');
    expect(tagBox).toHaveValue('');
    expect(within(drawer).getAllByRole('button', { name: /^删除标签/ })).toHaveLength(1);
    for (const t of ['a', 'b', 'c', 'd', 'e', 'f', 'g']) await user.type(tagBox, `${t}{Enter}`);
    expect(tagBox).toBeDisabled();

    await user.type(within(drawer).getByLabelText(/详细说明/), '说明');
    expect(within(drawer).getByText('2 / 500')).toBeInTheDocument();
    await user.type(within(drawer).getByRole('searchbox', { name: '负责人' }), '孙');
    await user.click(within(drawer).getByRole('button', { name: /孙总/ }));
    await user.click(within(drawer).getByRole('button', { name: '保存并匹配' }));

    expect(fake.CreateResource).toHaveBeenCalledWith({
      type: 'demand',
      title: '绿色债券',
      description: '说明',
      industry: '',
      region: '',
      status: 'active',
      ownerPersonId: 'p9',
      tags: ['消防', 'a', 'b', 'c', 'd', 'e', 'f', 'g'],
    });
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    // Filters are back to their defaults and the service's choice is shown.
    expect(screen.getByRole('searchbox', { name: '搜索资源' })).toHaveValue('');
    expect(screen.getByRole('button', { name: /绿色债券/ })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByText('暂无符合条件的联系人')).toBeInTheDocument();
  });

  it('plans an introduction for the selected candidate and says so', async () => {
    let answer: Promise<unknown> = Promise.reject(new Error('候选人不存在'));
    answer.catch(() => undefined);
    const fake = install({ CreateResourceIntroduction: () => answer });
    const user = userEvent.setup({ delay: null });
    render(<ResourceMatchingPage />);
    await user.click(await screen.findByRole('button', { name: '发起对接' }));
    const drawer = screen.getByRole('dialog', { name: '发起对接' });
    // Two spaces either side of each arrow, kept as they are.
    expect(within(drawer).getByText('我  →  李同事  →  王工', { normalizer: (t) => t })).toBeInTheDocument();
    const action = within(drawer).getByLabelText(/行动事项/);
    expect(action).toHaveValue('联系赵经理，引荐王工并安排消防方案交流');

    await user.clear(action);
    await user.click(within(drawer).getByRole('button', { name: '创建对接计划' }));
    expect(within(drawer).getByText('请输入行动事项')).toBeInTheDocument();
    await user.type(action, '约王工');
    await user.click(within(drawer).getByRole('button', { name: '电话沟通' }));
    await user.click(within(drawer).getByRole('button', { name: '创建对接计划' }));
    expect(await within(drawer).findByText('候选人不存在')).toBeInTheDocument();

    answer = Promise.resolve({ id: 'i1', followUpTaskId: 't1', status: 'planned', createdAt: '' });
    await user.click(within(drawer).getByRole('button', { name: '创建对接计划' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    const sent = fake.CreateResourceIntroduction!.mock.calls.at(-1)![0] as Record<string, string>;
    expect(sent).toMatchObject({
      resourceId: 'r1',
      candidatePersonId: 'p1',
      contactMethod: 'phone',
      purpose: '安排方案交流',
      title: '约王工',
      ownerName: '我',
      notes: '',
    });
    expect(sent.scheduledAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:00:00\.000Z$/);
    expect(screen.getByText(/已创建对接计划/)).toBeInTheDocument();
    expect(fake.GetResourceMatching).toHaveBeenCalledTimes(1);
  });
});
