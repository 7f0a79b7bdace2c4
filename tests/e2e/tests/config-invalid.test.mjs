// A service address with a path is not a usable configuration: the client
// still starts, shows the configuration failure on the sign-in form, and
// sends nothing to the service.
import assert from 'node:assert/strict';
import { ADMIN, bootstrap, codedText, flow, signInThroughForm, stack } from '../lib/harness.mjs';

flow('CORVANE_API_URL with a path shows the configuration title and hint on the sign-in form', async (t) => {
  const { page, client, service } = await stack(t, {
    setup: (base) => bootstrap(base),
    client: (base) => ({ apiUrl: `${base}/api/v1` }),
  });
  const before = service.requests().length;
  await page.goto(client.url);
  await page.getByRole('heading', { name: '登录Corvane' }).waitFor();
  const alert = page.getByRole('alert');
  await alert.waitFor();
  assert.equal(await alert.innerText(), codedText('CV_CONFIG_INVALID'));

  // Signing in fails with the same text.
  await signInThroughForm(page, ADMIN.username, ADMIN.password);
  await page.getByRole('button', { name: '登录', exact: true }).waitFor();
  await alert.waitFor();
  assert.equal(await alert.innerText(), codedText('CV_CONFIG_INVALID'));
  assert.equal(service.requests().length, before, 'the client sent nothing to the service');
});
