// What the sign-in form shows when the credentials are wrong or missing.
import assert from 'node:assert/strict';
import { ADMIN, bootstrap, codedText, flow, signInThroughForm, stack } from '../lib/harness.mjs';

flow('a wrong password shows the credentials title, hint and code; blanks send nothing', async (t) => {
  const { page, client, service } = await stack(t, { setup: (base) => bootstrap(base) });
  await page.goto(client.url);
  await page.getByRole('heading', { name: '登录Corvane' }).waitFor();
  const alert = page.getByRole('alert');

  await signInThroughForm(page, ADMIN.username, 'not-the-password');
  await alert.waitFor();
  assert.equal(await alert.innerText(), codedText('CV_CREDENTIALS'));
  // Still on the form, ready for another try.
  assert.equal(await page.getByRole('button', { name: '登录', exact: true }).isEnabled(), true);

  // Typing clears the message.
  await page.getByLabel('密码', { exact: true }).fill('x');
  assert.equal(await alert.count(), 0);

  // A user name of blanks is refused by the form itself.
  const logins = () => service.requests().filter((r) => r.path === '/api/v1/auth/login').length;
  const before = logins();
  await signInThroughForm(page, '   ', 'whatever-password');
  await alert.waitFor();
  assert.equal(await alert.innerText(), '请输入用户名和密码');
  assert.equal(logins(), before, 'no sign-in request reached the service');
});
