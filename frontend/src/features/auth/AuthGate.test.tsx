import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { AuthState, Principal } from '../../bridge/records';
import { installCorvane } from '../../test/fakeCorvane';
import { AuthGate } from './AuthGate';
import { askAuthStateAtStart } from './authStateAtStart';

const member: Principal = {
  userId: 'u-2',
  workspaceId: 'w-1',
  workspaceName: '青禾创投',
  displayName: '陈思琪',
  username: 'chensq',
  role: 'member',
  mustChangePassword: false,
};

const signedOut: AuthState = { setupRequired: false, authenticated: false };
const signedIn = (user: Principal = member): AuthState => ({ setupRequired: false, authenticated: true, user });

const CONFIG_INVALID = '团队服务地址配置无效\n请联系管理员检查客户端的服务器配置，勿在地址中填写账号或密码。\n错误码：CV_CONFIG_INVALID';

describe('AuthGate', () => {
  it('shows the loading screen until the session state is known', async () => {
    installCorvane({ GetAuthState: () => new Promise(() => undefined) });
    render(<AuthGate />);
    expect(screen.getByText('正在连接团队工作区…')).toBeInTheDocument();
  });

  it('a failing session query opens sign-in with the coded message, and sign-in shows the same', async () => {
    const fake = installCorvane({
      GetAuthState: () => Promise.reject('[CV_CONFIG_INVALID]'),
      LoginIdentity: () => Promise.reject('[CV_CONFIG_INVALID]'),
    });
    const user = userEvent.setup();
    render(<AuthGate />);
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe(CONFIG_INVALID);
    await waitFor(() => expect(fake.AcknowledgeUpdateLaunch).toHaveBeenCalledTimes(1));

    await user.type(screen.getByLabelText('用户名'), 'anna');
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    await user.type(screen.getByLabelText('密码'), 'password1');
    await user.click(screen.getByRole('button', { name: '登录' }));
    expect((await screen.findByRole('alert')).textContent).toBe(CONFIG_INVALID);
  });

  it('uses the session answer asked for at start once; a later gate asks again', async () => {
    const fake = installCorvane({ GetAuthState: () => Promise.resolve(signedOut) });
    askAuthStateAtStart();
    const first = render(<AuthGate />);
    expect(await screen.findByRole('heading', { name: '登录Corvane' })).toBeInTheDocument();
    expect(fake.GetAuthState).toHaveBeenCalledTimes(1);
    first.unmount();

    render(<AuthGate />);
    expect(await screen.findByRole('heading', { name: '登录Corvane' })).toBeInTheDocument();
    expect(fake.GetAuthState).toHaveBeenCalledTimes(2);
  });

  it('a session question asked at start that failed reaches the gate as its failure', async () => {
    installCorvane({ GetAuthState: () => Promise.reject('[CV_CONFIG_INVALID]') });
    askAuthStateAtStart();
    render(<AuthGate />);
    expect((await screen.findByRole('alert')).textContent).toBe(CONFIG_INVALID);
  });

  it('a rejected stored session opens sign-in without an error', async () => {
    installCorvane({ GetAuthState: () => Promise.resolve(signedOut) });
    render(<AuthGate />);
    expect(await screen.findByRole('heading', { name: '登录Corvane' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('refuses a blank user name without sending anything', async () => {
    const fake = installCorvane({ GetAuthState: () => Promise.resolve(signedOut) });
    const user = userEvent.setup();
    render(<AuthGate />);
    await user.type(await screen.findByLabelText('用户名'), '   ');
    await user.type(screen.getByLabelText('密码'), 'password1');
    await user.click(screen.getByRole('button', { name: '登录' }));
    expect(screen.getByRole('alert')).toHaveTextContent('请输入用户名和密码');
    expect(screen.getByLabelText('用户名')).toHaveAttribute('aria-invalid', 'true');
    expect(screen.getByLabelText('密码')).not.toHaveAttribute('aria-invalid');
    expect(fake.LoginIdentity).not.toHaveBeenCalled();
  });

  it('sends the credentials as typed, then forces the password change, then returns to sign-in', async () => {
    const fake = installCorvane({
      GetAuthState: () => Promise.resolve(signedOut),
      LoginIdentity: () => Promise.resolve(signedIn({ ...member, mustChangePassword: true })),
      ChangeCurrentPassword: () => Promise.resolve(undefined),
    });
    const user = userEvent.setup();
    render(<AuthGate />);
    await user.type(await screen.findByLabelText('用户名'), ' ChenSQ ');
    await user.type(screen.getByLabelText('密码'), ' init pass ');
    await user.click(screen.getByRole('checkbox', { name: '保持登录' }));
    await user.click(screen.getByRole('button', { name: '登录' }));
    expect(fake.LoginIdentity).toHaveBeenCalledWith({ username: ' ChenSQ ', password: ' init pass ', remember: false });

    expect(await screen.findByRole('heading', { name: '设置新密码' })).toBeInTheDocument();
    await user.type(screen.getByLabelText('当前密码'), ' init pass ');
    await user.type(screen.getByLabelText('新密码'), 'new-secret-1');
    await user.type(screen.getByLabelText('确认新密码'), 'new-secret-2');
    await user.click(screen.getByRole('button', { name: '保存新密码并重新登录' }));
    expect(screen.getByRole('alert')).toHaveTextContent('两次输入的新密码不一致');
    expect(fake.ChangeCurrentPassword).not.toHaveBeenCalled();

    await user.clear(screen.getByLabelText('确认新密码'));
    await user.type(screen.getByLabelText('确认新密码'), 'new-secret-1');
    await user.click(screen.getByRole('button', { name: '保存新密码并重新登录' }));
    expect(fake.ChangeCurrentPassword).toHaveBeenCalledWith({ currentPassword: ' init pass ', newPassword: 'new-secret-1' });
    expect(await screen.findByRole('heading', { name: '登录Corvane' })).toBeInTheDocument();
    // One acknowledgement per new gate state: signed out, must change, signed out.
    await waitFor(() => expect(fake.AcknowledgeUpdateLaunch).toHaveBeenCalledTimes(3));
  });

  it('shows the wrong-credentials message with its code', async () => {
    installCorvane({
      GetAuthState: () => Promise.resolve(signedOut),
      LoginIdentity: () => Promise.reject(new Error('[CV_CREDENTIALS]')),
    });
    const user = userEvent.setup();
    render(<AuthGate />);
    await user.type(await screen.findByLabelText('用户名'), 'anna');
    await user.type(screen.getByLabelText('密码'), 'wrong-password');
    await user.click(screen.getByRole('button', { name: '登录' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent?.split('\n')).toEqual([
      '用户名或密码错误',
      '请检查输入；如仍无法登录，请联系团队管理员核对账号状态或重置密码。',
      '错误码：CV_CREDENTIALS',
    ]);
    expect(screen.getByRole('button', { name: '登录' })).toBeEnabled();
  });

  it('creates the first workspace with remember always on', async () => {
    const fake = installCorvane({
      GetAuthState: () => Promise.resolve({ setupRequired: true, authenticated: false }),
      BootstrapIdentity: () => Promise.reject('团队已经完成初始化'),
    });
    const user = userEvent.setup();
    render(<AuthGate />);
    await user.click(await screen.findByRole('button', { name: '创建并进入Corvane' }));
    expect(screen.getByRole('alert')).toHaveTextContent('团队名称不能为空');
    expect(screen.getByLabelText('团队名称')).toHaveAttribute('aria-invalid', 'true');

    await user.type(screen.getByLabelText('团队名称'), ' 青禾 ');
    await user.type(screen.getByLabelText('你的姓名'), '林晓舟');
    await user.type(screen.getByLabelText('管理员用户名'), 'Lin');
    await user.type(screen.getByLabelText('管理员密码'), '12345678');
    await user.click(screen.getByRole('button', { name: '显示密码' }));
    expect(screen.getByLabelText('管理员密码')).toHaveAttribute('type', 'text');
    await user.click(screen.getByRole('button', { name: '创建并进入Corvane' }));
    expect(fake.BootstrapIdentity).toHaveBeenCalledWith({
      workspaceName: ' 青禾 ',
      displayName: '林晓舟',
      username: 'Lin',
      password: '12345678',
      remember: true,
    });
    expect(await screen.findByRole('alert')).toHaveTextContent('操作未完成，请稍后重试');
  });

  it('signs out from the frame only when the back end agrees', async () => {
    const fake = installCorvane({
      GetAuthState: () => Promise.resolve(signedIn()),
      LogoutIdentity: () => Promise.reject('[CV_CREDENTIAL_STORE]'),
    });
    const user = userEvent.setup();
    render(<AuthGate />);
    await user.click(await screen.findByRole('button', { name: '当前用户菜单' }));
    await user.click(screen.getByRole('menuitem', { name: '退出登录' }));
    await waitFor(() => expect(fake.LogoutIdentity).toHaveBeenCalledTimes(1));
    expect(screen.getByRole('navigation', { name: '主导航' })).toBeInTheDocument();

    fake.LogoutIdentity!.mockImplementation(() => Promise.resolve(undefined));
    await user.click(screen.getByRole('button', { name: '当前用户菜单' }));
    await user.click(screen.getByRole('menuitem', { name: '退出登录' }));
    expect(await screen.findByRole('heading', { name: '登录Corvane' })).toBeInTheDocument();
  });
});
