// A member sees the frame without the team administration entry, and the
// team route falls back to the overview.
import assert from 'node:assert/strict';
import { bootstrap, createMember, flow, frame, openUserMenu, signInThroughForm, stack } from '../lib/harness.mjs';

const MEMBER = {
  displayName: '赵成员',
  username: 'zhao.member',
  password: 'Member-pass-3',
  role: 'member',
  mustChangePassword: false,
};

flow('a member has no "团队与成员" and "#/team" shows the overview', async (t) => {
  const { page, client } = await stack(t, {
    setup: async (base) => createMember(base, await bootstrap(base), MEMBER),
  });
  await page.goto(client.url);
  await signInThroughForm(page, MEMBER.username, MEMBER.password);
  await frame(page).waitFor();

  const menu = await openUserMenu(page);
  await menu.getByRole('menuitem', { name: '退出登录' }).waitFor();
  assert.equal(await menu.getByRole('menuitem', { name: '团队与成员' }).count(), 0);
  await page.keyboard.press('Escape');

  await page.evaluate(() => {
    window.location.hash = '#/team';
  });
  await page.waitForFunction(() => window.location.hash === '#/team');
  await page.getByRole('heading', { name: '关系总览', level: 1 }).waitFor();
  assert.equal(await page.getByRole('heading', { name: '团队与成员' }).count(), 0);
});
