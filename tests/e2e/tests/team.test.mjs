// Team administration: an administrator creates an account, switches its
// role both ways, resets its password, disables and restores it, each step
// proven against the service.
import assert from 'node:assert/strict';
import { ADMIN, api, expectAccessible, flow, openSignedIn, seedWorkspace, signIn, stack } from '../lib/harness.mjs';

async function signInFails(base, username, password) {
  await assert.rejects(signIn(base, username, password), /answered 401/);
}

flow('an administrator runs an account from creation to disabling and back', async (t) => {
  const { page, client, service } = await stack(t, { setup: (base) => seedWorkspace(base) });
  const base = service.url;
  await openSignedIn(page, client, ADMIN);
  await page.evaluate(() => {
    window.location.hash = '#/team';
  });
  await page.getByRole('heading', { name: '团队与成员', level: 1 }).waitFor();
  const own = page.getByRole('row', { name: /林管理/ });
  await own.getByText('团队创建者 · 你').waitFor();
  await own.getByText('当前账号').waitFor();
  await expectAccessible(page, 'team page');

  // Two letters with blanks are refused before sending; three are sent with their blanks.
  await page.getByRole('button', { name: '添加成员' }).click();
  const drawer = page.getByRole('dialog', { name: '添加成员' });
  await drawer.getByLabel('成员姓名').fill('新同事');
  await drawer.getByLabel('登录用户名').fill('  ab  ');
  await drawer.getByLabel(/^初始密码/).fill('First-pass-1');
  await drawer.getByRole('button', { name: '创建成员账号' }).click();
  await drawer.getByRole('alert').getByText('用户名需要 3 到 64 个字符').waitFor();
  await expectAccessible(page, 'create drawer');
  await drawer.getByLabel('登录用户名').fill(' abc ');
  await drawer.getByRole('checkbox', { name: '成员首次登录后必须修改初始密码' }).uncheck();
  await drawer.getByRole('button', { name: '创建成员账号' }).click();
  const row = page.getByRole('row', { name: /新同事/ });
  await row.getByText('abc', { exact: true }).waitFor();
  assert.equal(await drawer.count(), 0);
  const firstToken = await signIn(base, 'abc', 'First-pass-1');

  async function act(item, confirm, fill) {
    await row.getByRole('button', { name: '管理 新同事' }).click();
    const menu = page.getByRole('menu', { name: '管理 新同事' });
    await menu.getByRole('menuitem', { name: item }).click();
    const dialog = page.getByRole('dialog').or(page.getByRole('alertdialog'));
    await dialog.waitFor();
    if (fill) await fill(dialog);
    await expectAccessible(page, `dialog ${item}`);
    await dialog.getByRole('button', { name: confirm }).click();
    await dialog.waitFor({ state: 'detached' });
  }

  await act('设为管理员', '确认修改角色');
  await row.getByText('管理员', { exact: true }).waitFor();
  await act('设为团队成员', '确认修改角色');
  await row.getByText('团队成员', { exact: true }).waitFor();
  const members = await api(base, 'GET', '/api/v1/team/members', { token: await signIn(base, ADMIN.username, ADMIN.password) });
  assert.equal(members.find((m) => m.username === 'abc')?.role, 'member');
  // A role change ended the session it had.
  await assert.rejects(api(base, 'GET', '/api/v1/auth/me', { token: firstToken }), /answered 401/);

  await act('重置密码', '确认重置', (dialog) => dialog.getByLabel('新的临时密码').fill('Second-pass-2'));
  await signInFails(base, 'abc', 'First-pass-1');
  const session = await signIn(base, 'abc', 'Second-pass-2');

  await act('停用账号', '确认停用');
  await row.getByText('已停用').waitFor();
  await assert.rejects(api(base, 'GET', '/api/v1/auth/me', { token: session }), /answered 401/);
  await signInFails(base, 'abc', 'Second-pass-2');

  await act('恢复账号', '确认恢复');
  await row.getByText('正常', { exact: true }).waitFor();
  assert.ok(await signIn(base, 'abc', 'Second-pass-2'));
});

flow('the row menu of the last row near the bottom of the window opens above its button', async (t) => {
  const many = Array.from({ length: 9 }, (_, i) => ({
    displayName: `成员${i + 1}`,
    username: `member${i + 1}`,
    password: 'Member-pass-1',
    role: 'member',
    mustChangePassword: false,
  }));
  const { page, client } = await stack(t, { setup: (base) => seedWorkspace(base, { members: many }) });
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSignedIn(page, client, ADMIN);
  await page.evaluate(() => {
    window.location.hash = '#/team';
  });
  const button = page.getByRole('button', { name: '管理 成员9' });
  await button.scrollIntoViewIfNeeded();
  // Bring the last row near the window's bottom edge.
  await page.evaluate(async () => {
    const target = [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === '管理 成员9');
    const scroller = document.querySelector('.workspace') ?? document.scrollingElement;
    scroller.scrollTop += target.getBoundingClientRect().bottom - (window.innerHeight - 24);
    // The scroll event arrives with a later frame; an open floating menu
    // closes on it, so the menu is opened only after it has passed.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 100))));
  });
  await button.press('Enter');
  const menu = page.getByRole('menu', { name: '管理 成员9' });
  await menu.waitFor();
  const b = await button.boundingBox();
  const m = await page.locator('.menu__panel').boundingBox();
  assert.ok(m.y + m.height <= b.y, `menu ${JSON.stringify(m)} is not above its button ${JSON.stringify(b)}`);
  assert.ok(Math.abs(m.x + m.width - (b.x + b.width)) < 1.5, 'right edges line up');
  await page.keyboard.press('Escape');
  assert.equal(await menu.count(), 0);
});
