// An account an administrator created with an initial password must replace
// it before anything else, and then signs in again with the new one.
import assert from 'node:assert/strict';
import { bootstrap, createMember, flow, frame, openUserMenu, signInThroughForm, stack } from '../lib/harness.mjs';

const MEMBER = {
  displayName: '陈新人',
  username: 'chen.new',
  password: 'Initial-pass-1',
  role: 'member',
  mustChangePassword: true,
};
const NEW_PASSWORD = 'Chosen-pass-22';

flow('a must-change-password account goes to the password change, then to sign-in', async (t) => {
  const { page, client, service } = await stack(t, {
    setup: async (base) => createMember(base, await bootstrap(base), MEMBER),
  });
  await page.goto(client.url);
  await page.getByRole('heading', { name: '登录Corvane' }).waitFor();

  await signInThroughForm(page, MEMBER.username, MEMBER.password);
  await page.getByRole('heading', { name: '设置新密码' }).waitFor();
  assert.equal(await frame(page).count(), 0);

  await page.getByLabel('当前密码', { exact: true }).fill(MEMBER.password);
  await page.getByLabel('新密码', { exact: true }).fill(NEW_PASSWORD);
  await page.getByLabel('确认新密码', { exact: true }).fill(NEW_PASSWORD);
  await page.getByRole('button', { name: '保存新密码并重新登录' }).click();

  await page.getByRole('heading', { name: '登录Corvane' }).waitFor();
  assert.ok(
    service.requests().some((r) => r.path === '/api/v1/auth/password/change' && r.status < 300),
    'the service accepted the password change',
  );

  // The new password opens the frame; the account no longer has to change it.
  await signInThroughForm(page, MEMBER.username, NEW_PASSWORD);
  await frame(page).waitFor();
  await (await openUserMenu(page)).getByText(MEMBER.displayName).waitFor();
});
