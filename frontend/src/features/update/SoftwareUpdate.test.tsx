import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Principal, UpdateStatus } from '../../bridge/records';
import { openQuickRecord } from '../../bridge/events';
import { ActionDrawer } from '../../components/ActionDrawer';
import { AppRouter } from '../../shell/AppRouter';
import { deferred, installCorvane } from '../../test/fakeCorvane';
import { SoftwareUpdateDialog } from './SoftwareUpdateDialog';
import { status } from './fixtures.testutil';

const admin: Principal = {
  userId: 'u-1',
  workspaceId: 'w-1',
  workspaceName: '青禾创投',
  displayName: '林晓舟',
  username: 'linxz',
  role: 'admin',
  mustChangePassword: false,
};

const offered = (phase: string, extra: Partial<UpdateStatus> = {}) =>
  status(phase, { available: true, version: '0.4.0', notes: ['联系人页面更快', '修复提醒时间'], ...extra });

function renderFrame() {
  return render(<AppRouter user={admin} onSignOut={() => Promise.resolve()} />);
}

async function openFromMenu(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: '当前用户菜单' }));
  await user.click(screen.getByRole('menuitem', { name: '软件更新' }));
  return screen.findByRole('dialog', { name: '软件更新' });
}

describe('update status in the frame', () => {
  it('checks at once when automatic checks are on and shows the badge that opens the dialog', async () => {
    const fake = installCorvane({
      GetUpdateStatus: () => Promise.resolve(status('idle')),
      CheckForUpdate: () => Promise.resolve(offered('available')),
    });
    const user = userEvent.setup();
    renderFrame();
    await user.click(await screen.findByRole('button', { name: '发现新版本' }));
    const dialog = await screen.findByRole('dialog', { name: '软件更新' });
    expect(within(dialog).getByRole('heading', { name: '发现新版本 0.4.0' })).toBeInTheDocument();
    expect(within(dialog).getByText('当前版本 0.3.1')).toBeInTheDocument();
    expect(within(dialog).getByText('联系人页面更快')).toBeInTheDocument();
    expect(within(dialog).getByRole('status')).toHaveTextContent('有新版本可供下载');
    expect(dialog).toHaveFocus();
    // "available" is not one of the phases that skip the check on opening.
    await waitFor(() => expect(fake.CheckForUpdate).toHaveBeenCalledTimes(2));
    await user.click(within(dialog).getByRole('button', { name: '稍后' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: '发现新版本' })).toHaveFocus();
  });

  it('loads once without checking when automatic checks are off; opening the dialog checks', async () => {
    const idle = status('idle', { preferences: { autoCheck: false, autoDownload: false } });
    const fake = installCorvane({
      GetUpdateStatus: () => Promise.resolve(idle),
      CheckForUpdate: () => Promise.resolve({ ...idle, phase: 'current' }),
    });
    const user = userEvent.setup();
    renderFrame();
    await waitFor(() => expect(fake.GetUpdateStatus).toHaveBeenCalledTimes(1));
    await act(async () => undefined);
    expect(fake.CheckForUpdate).not.toHaveBeenCalled();
    expect(screen.queryByRole('button', { name: '发现新版本' })).not.toBeInTheDocument();
    const dialog = await openFromMenu(user);
    await waitFor(() => expect(within(dialog).getByRole('status')).toHaveTextContent('已是最新版本'));
    expect(fake.CheckForUpdate).toHaveBeenCalledTimes(1);
  });

  it('does not check again when opened with a downloaded release', async () => {
    const fake = installCorvane({
      GetUpdateStatus: () => Promise.resolve(offered('ready', { preferences: { autoCheck: false, autoDownload: false } })),
    });
    const user = userEvent.setup();
    renderFrame();
    const dialog = await openFromMenu(user);
    expect(within(dialog).getByRole('status')).toHaveTextContent('更新包已就绪');
    expect(within(dialog).getByRole('button', { name: '安装并重启' })).toBeEnabled();
    expect(fake.CheckForUpdate).not.toHaveBeenCalled();
  });

  it('drops answers that arrive after the frame went away', async () => {
    const first = deferred<UpdateStatus>();
    const fake = installCorvane({ GetUpdateStatus: () => first.promise });
    const frame = renderFrame();
    await waitFor(() => expect(fake.GetUpdateStatus).toHaveBeenCalled());
    frame.unmount();
    await act(async () => first.resolve(status('idle')));
    expect(fake.CheckForUpdate).not.toHaveBeenCalled();
  });

  it('polls the download every second until the release is ready, also across closing the dialog', async () => {
    const download = deferred<UpdateStatus>();
    const progress = [offered('downloading', { downloaded: 300, total: 1000 }), offered('downloading', { downloaded: 700, total: 1000 })];
    const fake = installCorvane({
      GetUpdateStatus: vi
        .fn()
        .mockResolvedValueOnce(offered('available', { preferences: { autoCheck: false, autoDownload: false } }))
        .mockImplementation(() => Promise.resolve(progress.shift() ?? offered('downloading', { downloaded: 700, total: 1000 }))),
      CheckForUpdate: () => Promise.resolve(offered('available')),
      DownloadUpdate: () => download.promise,
    });
    const user = userEvent.setup();
    renderFrame();
    let dialog = await openFromMenu(user);
    await user.click(await within(dialog).findByRole('button', { name: '下载更新' }));
    expect(within(dialog).getByRole('status')).toHaveTextContent('正在下载 0%');
    expect(await within(dialog).findByText('正在下载 30%')).toBeInTheDocument();
    // Busy: the preferences stay usable, closing does not work.
    expect(within(dialog).getByRole('button', { name: '处理中…' })).toBeDisabled();
    expect(within(dialog).getByRole('checkbox', { name: '自动下载新版本' })).toBeEnabled();
    expect(within(dialog).getByRole('button', { name: '稍后' })).toBeDisabled();
    await user.keyboard('{Escape}');
    expect(screen.getByRole('dialog', { name: '软件更新' })).toBeInTheDocument();
    expect(await within(dialog).findByText('正在下载 70%')).toBeInTheDocument();
    await act(async () => download.resolve(offered('ready')));
    expect(within(dialog).getByRole('status')).toHaveTextContent('更新包已就绪');
    const polls = fake.GetUpdateStatus!.mock.calls.length;
    await act(() => new Promise((done) => setTimeout(done, 1_300)));
    expect(fake.GetUpdateStatus!).toHaveBeenCalledTimes(polls);
    await user.click(within(dialog).getByRole('button', { name: '稍后' }));
    dialog = await openFromMenu(user);
    expect(within(dialog).getByRole('button', { name: '安装并重启' })).toBeEnabled();
  });
});

describe('frame and update dialog together', () => {
  it('a restarted older version opens the dialog once with the reason the update was rolled back', async () => {
    const reason = '更新失败，已恢复原版本：新程序提前退出：exit status 3';
    installCorvane({
      GetUpdateStatus: vi
        .fn()
        .mockResolvedValueOnce(status('idle', { notice: reason }))
        .mockResolvedValue(status('idle')),
      CheckForUpdate: () => Promise.resolve(offered('available')),
    });
    const user = userEvent.setup();
    renderFrame();
    const dialog = await screen.findByRole('dialog', { name: '软件更新' });
    expect(within(dialog).getByRole('alert')).toHaveTextContent(reason);
    await waitFor(() => expect(within(dialog).getByRole('status')).toHaveTextContent('有新版本可供下载'));
    expect(within(dialog).getByRole('alert')).toHaveTextContent(reason);
    await user.click(within(dialog).getByRole('button', { name: '稍后' }));
    const again = await openFromMenu(user);
    await waitFor(() => expect(within(again).getByRole('status')).toHaveTextContent('有新版本可供下载'));
    expect(within(again).queryByRole('alert')).not.toBeInTheDocument();
  });

  it('a quick record asked for over a ready update opens above it, and installing is refused until it is closed', async () => {
    const fake = installCorvane({
      GetUpdateStatus: () => Promise.resolve(offered('ready', { preferences: { autoCheck: false, autoDownload: false } })),
    });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const user = userEvent.setup();
    renderFrame();
    const dialog = await openFromMenu(user);
    act(() => openQuickRecord());
    const record = await screen.findByRole('dialog', { name: '快速记录' });
    expect(dialog).toBeInTheDocument();
    act(() => within(dialog).getByRole('button', { name: '安装并重启' }).click());
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('请先保存或关闭正在编辑的表单，再安装更新');
    expect(confirm).not.toHaveBeenCalled();
    await user.click(within(record).getByRole('button', { name: '关闭' }));
    await user.click(within(dialog).getByRole('button', { name: '安装并重启' }));
    expect(confirm).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(fake.InstallUpdate).toHaveBeenCalledTimes(1));
    confirm.mockRestore();
  });
});

describe('SoftwareUpdateDialog', () => {
  function renderDialog(props: { status: UpdateStatus; confirmInstall: (q: string) => boolean; withDrawer?: boolean }) {
    const setStatus = vi.fn();
    const view = render(
      <>
        {props.withDrawer && <ActionDrawer title="快速记录" onClose={() => undefined} />}
        <SoftwareUpdateDialog
          status={props.status}
          trackerError=""
          setStatus={setStatus}
          check={() => Promise.resolve()}
          onClose={() => undefined}
          confirmInstall={props.confirmInstall}
        />
      </>,
    );
    return { setStatus, rerender: (withDrawer: boolean) => view.rerender(
      <>
        {withDrawer && <ActionDrawer title="快速记录" onClose={() => undefined} />}
        <SoftwareUpdateDialog
          status={props.status}
          trackerError=""
          setStatus={setStatus}
          check={() => Promise.resolve()}
          onClose={() => undefined}
          confirmInstall={props.confirmInstall}
        />
      </>,
    ) };
  }

  it('refuses to install while a drawer is open, then asks, and installs only when confirmed', async () => {
    const fake = installCorvane();
    const confirmInstall = vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true);
    const user = userEvent.setup();
    const { rerender } = renderDialog({ status: offered('ready'), confirmInstall, withDrawer: true });
    const dialog = screen.getByRole('dialog', { name: '软件更新' });
    await user.click(within(dialog).getByRole('button', { name: '安装并重启' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('请先保存或关闭正在编辑的表单，再安装更新');
    expect(confirmInstall).not.toHaveBeenCalled();

    rerender(false);
    await user.click(within(dialog).getByRole('button', { name: '安装并重启' }));
    expect(confirmInstall).toHaveBeenCalledWith('安装更新会退出并重新打开Corvane。确认已保存所有内容？');
    expect(fake.InstallUpdate).not.toHaveBeenCalled();
    expect(within(dialog).queryByRole('alert')).not.toBeInTheDocument();

    await user.click(within(dialog).getByRole('button', { name: '安装并重启' }));
    await waitFor(() => expect(fake.InstallUpdate).toHaveBeenCalledTimes(1));
  });

  it('shows a failed install and keeps the release ready', async () => {
    installCorvane({ InstallUpdate: () => Promise.reject(new Error('安装失败：磁盘已满')) });
    const user = userEvent.setup();
    const { setStatus } = renderDialog({ status: offered('ready'), confirmInstall: () => true });
    await user.click(screen.getByRole('button', { name: '安装并重启' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('安装失败：磁盘已满');
    expect(screen.getByRole('button', { name: '安装并重启' })).toBeEnabled();
    expect(setStatus).not.toHaveBeenCalled();
  });

  it('saves a changed preference with the other one kept and keeps the answer', async () => {
    const saved = offered('downloading', { preferences: { autoCheck: true, autoDownload: true } });
    const fake = installCorvane({ SaveUpdatePreferences: () => Promise.resolve(saved) });
    const user = userEvent.setup();
    const { setStatus } = renderDialog({ status: offered('downloading'), confirmInstall: () => true });
    await user.click(screen.getByRole('checkbox', { name: '自动下载新版本' }));
    expect(fake.SaveUpdatePreferences).toHaveBeenCalledWith({ autoCheck: true, autoDownload: true });
    await waitFor(() => expect(setStatus).toHaveBeenCalledWith(saved));
  });
});
