// A fresh service asks for its first workspace; creating it through the form
// signs the new administrator in, shows the frame and keeps the session.
import assert from 'node:assert/strict';
import { ADMIN, flow, frame, openUserMenu, stack, startClient } from '../lib/harness.mjs';

flow('creating the first workspace leads into the frame as its administrator', async (t) => {
  const { page, client, service } = await stack(t);
  await page.goto(client.url);

  await page.getByRole('heading', { name: '创建团队' }).waitFor();
  await page.getByLabel('团队名称').fill(ADMIN.workspaceName);
  await page.getByLabel('你的姓名').fill(ADMIN.displayName);
  await page.getByLabel('管理员用户名').fill(ADMIN.username);
  await page.getByLabel('管理员密码', { exact: true }).fill(ADMIN.password);
  await page.getByRole('button', { name: '创建并进入Corvane' }).click();

  await frame(page).waitFor();
  const menu = await openUserMenu(page);
  await menu.getByText(ADMIN.displayName).waitFor();
  await menu.getByText(ADMIN.workspaceName).waitFor();
  await menu.getByRole('menuitem', { name: '团队与成员' }).waitFor();

  // The workspace now exists at the service. The form has no "保持登录"
  // box and always keeps the session: a restarted client opens the frame.
  const status = await fetch(`${service.url}/api/v1/setup/status`).then((r) => r.json());
  assert.equal(status.required, false);
  await client.stop();
  const again = await startClient({ apiUrl: service.url, home: client.home });
  t.after(() => again.stop());
  await page.goto(again.url);
  await frame(page).waitFor();
  assert.equal(await page.getByRole('alert').count(), 0);
});
