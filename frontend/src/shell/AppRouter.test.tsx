import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { openQuickRecord } from '../bridge/events';
import type { Principal } from '../bridge/records';
import { deferred, installCorvane } from '../test/fakeCorvane';
import { AppRouter } from './AppRouter';

const admin: Principal = {
  userId: 'u-1',
  workspaceId: 'w-1',
  workspaceName: '青禾创投',
  displayName: '林晓舟',
  username: 'linxz',
  role: 'admin',
  mustChangePassword: false,
};
const member: Principal = { ...admin, userId: 'u-2', displayName: '陈思琪', role: 'member' };

function renderFrame(user: Principal = admin) {
  return render(<AppRouter user={user} onSignOut={() => Promise.resolve()} />);
}

describe('pending approvals badge', () => {
  it.each([
    ['150 pending', () => Promise.resolve({ pending: 150, grants: 0, handled: 0 }), '99+'],
    ['7 pending', () => Promise.resolve({ pending: 7, grants: 0, handled: 0 }), '7'],
  ])('%s', async (_name, summary, text) => {
    installCorvane({ GetContactAccessSummary: summary });
    renderFrame();
    expect(await screen.findByTestId('pending-badge')).toHaveTextContent(text);
  });

  it.each([
    ['none pending', () => Promise.resolve({ pending: 0, grants: 3, handled: 1 })],
    ['a failing summary', () => Promise.reject('[CV_FORBIDDEN]')],
  ])('%s shows no badge', async (_name, summary) => {
    const fake = installCorvane({ GetContactAccessSummary: summary });
    renderFrame();
    await waitFor(() => expect(fake.GetContactAccessSummary).toHaveBeenCalledTimes(1));
    await act(async () => undefined);
    expect(screen.queryByTestId('pending-badge')).not.toBeInTheDocument();
  });

  it("the approvals page's count wins over a later first answer", async () => {
    const first = deferred<unknown>();
    installCorvane({
      GetContactAccessSummary: () => first.promise,
      GetContactAccessWorkspace: () =>
        Promise.resolve({ summary: { pending: 2, grants: 0, handled: 0 }, pending: [], grants: [] }),
    });
    window.location.hash = '#/approvals';
    renderFrame();
    expect(await screen.findByTestId('pending-badge')).toHaveTextContent('2');
    await act(async () => first.resolve({ pending: 7, grants: 0, handled: 0 }));
    expect(screen.getByTestId('pending-badge')).toHaveTextContent('2');
  });

  it('the bell opens the approvals page', async () => {
    installCorvane();
    const user = userEvent.setup();
    renderFrame();
    await user.click(screen.getByRole('button', { name: '待我审批' }));
    expect(window.location.hash).toBe('#/approvals');
    expect(await screen.findByRole('heading', { name: '待我审批' })).toBeInTheDocument();
  });
});

describe('routes and navigation', () => {
  it('follows the hash and marks the matching sidebar entry', async () => {
    installCorvane({
      GetPerson: () => Promise.resolve({ id: 'p-1', name: '王小明', contactAccess: { level: '' } }),
      GetProjectWorkspace: () =>
        Promise.resolve({
          projects: [],
          archivedProjects: [],
          selectedProjectId: '',
          metrics: { active: 0, followUp: 0, risk: 0, completed: 0 },
          demo: false,
        }),
    });
    window.location.hash = '#/people/p-1';
    renderFrame();
    expect(await screen.findByRole('heading', { level: 1, name: '王小明' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '人脉' })).toHaveAttribute('aria-current', 'page');

    act(() => {
      window.location.hash = '#/projects?scope=archived&selected=x';
      window.dispatchEvent(new HashChangeEvent('hashchange'));
    });
    expect(await screen.findByRole('heading', { level: 1, name: '项目管理' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '已归档 0' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('button', { name: '项目' })).toHaveAttribute('aria-current', 'page');
  });

  it('navigating sets the hash; the overview uses #/overview', async () => {
    installCorvane();
    const user = userEvent.setup();
    renderFrame();
    await user.click(screen.getByRole('button', { name: '跟进' }));
    expect(window.location.hash).toBe('#/followups');
    expect(await screen.findByRole('heading', { level: 1, name: '跟进管理' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '关系总览' }));
    expect(window.location.hash).toBe('#/overview');
  });

  it('a member sees no team entry and gets the overview on #/team', async () => {
    installCorvane({
      GetNetwork: () =>
        Promise.resolve({ currentUser: { id: 'u2', name: '陈思琪' }, members: [], people: [], edges: [], followUps: [] }),
    });
    const user = userEvent.setup();
    window.location.hash = '#/team';
    renderFrame(member);
    expect(await screen.findByRole('heading', { level: 1, name: '关系总览' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '当前用户菜单' }));
    expect(screen.getByText('陈思琪', { selector: 'strong' })).toBeInTheDocument();
    expect(screen.queryByRole('menuitem', { name: '团队与成员' })).not.toBeInTheDocument();
  });

  it('an admin opens the team page from the menu, which closes first', async () => {
    installCorvane();
    const user = userEvent.setup();
    renderFrame(admin);
    await user.click(screen.getByRole('button', { name: '当前用户菜单' }));
    await user.click(screen.getByRole('menuitem', { name: '团队与成员' }));
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    expect(window.location.hash).toBe('#/team');
    expect(await screen.findByRole('heading', { level: 1, name: '团队与成员' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '关系总览' })).not.toHaveAttribute('aria-current');
  });

  it('a press outside the user menu closes it', async () => {
    installCorvane();
    const user = userEvent.setup();
    renderFrame();
    await user.click(screen.getByRole('button', { name: '当前用户菜单' }));
    expect(screen.getByRole('menu')).toBeInTheDocument();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
  });

  it('collapses the sidebar to icons with tooltips', async () => {
    installCorvane();
    const user = userEvent.setup();
    renderFrame();
    await user.click(screen.getByRole('button', { name: '收起' }));
    expect(screen.getByRole('button', { name: '展开' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '人脉' })).toHaveAttribute('title', '人脉');
    expect(screen.queryByText('Corvane', { selector: 'span' })).not.toBeInTheDocument();
  });
});

describe('frame dialogs and timers', () => {
  it('opens the quick-record dialog from the top bar and from the window event', async () => {
    installCorvane();
    const user = userEvent.setup();
    renderFrame();
    await user.click(screen.getByRole('button', { name: '快速记录' }));
    const dialog = screen.getByRole('dialog', { name: '快速记录' });
    await user.click(within(dialog).getByRole('button', { name: '关闭' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();

    act(() => openQuickRecord({ personId: 'p-1', kind: 'contact' }));
    expect(screen.getByRole('dialog', { name: '快速记录' })).toBeInTheDocument();
  });

  it('gives every quick-record opening a fresh dialog; the top bar preselects the person shown', async () => {
    installCorvane({ ListPeople: () => Promise.resolve([{ id: 'p-2', name: '陈思琪', company: '', tags: [] }]) });
    const user = userEvent.setup();
    window.location.hash = '#/people/p-2';
    renderFrame();
    await user.click(screen.getByRole('button', { name: '快速记录' }));
    expect(await screen.findByRole('option', { name: '陈思琪 · 未填写公司', selected: true })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '备忘', pressed: true })).toBeInTheDocument();

    // Asked again while open: the new opening's values, not the old state.
    act(() => openQuickRecord({ kind: 'contact' }));
    expect(await screen.findByRole('button', { name: '已联系', pressed: true })).toBeInTheDocument();
    expect(await screen.findByRole('option', { name: '请选择人脉', selected: true })).toBeInTheDocument();
  });

  it('requests follow-ups on appearing and every 300 s until it leaves', async () => {
    vi.useFakeTimers();
    try {
      const fake = installCorvane({ ListFollowUps: () => Promise.reject('[CV_TIMEOUT]') });
      const view = renderFrame();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(fake.ListFollowUps).toHaveBeenCalledTimes(1);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(299_999);
      });
      expect(fake.ListFollowUps).toHaveBeenCalledTimes(1);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1);
      });
      expect(fake.ListFollowUps).toHaveBeenCalledTimes(2);
      view.unmount();
      await vi.advanceTimersByTimeAsync(600_000);
      expect(fake.ListFollowUps).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });
});
