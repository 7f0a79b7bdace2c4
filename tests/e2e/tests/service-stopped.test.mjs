// With the service gone the client reports a refused connection, with its
// title, hint and code, both on sign-in and when the page asks who is signed in.
import assert from 'node:assert/strict';
import { ADMIN, bootstrap, codedText, flow, signInThroughForm, stack } from '../lib/harness.mjs';

flow('stopping the service shows the refused-connection message', async (t) => {
  const { page, client, service } = await stack(t, { setup: (base) => bootstrap(base) });
  await page.goto(client.url);
  await page.getByRole('heading', { name: '登录Corvane' }).waitFor();
  await service.stop();

  const alert = page.getByRole('alert');
  await signInThroughForm(page, ADMIN.username, ADMIN.password);
  await alert.waitFor();
  assert.equal(await alert.innerText(), codedText('CV_CONNECTION_REFUSED'));

  // A new page load: the session query fails and the sign-in form starts
  // with that failure.
  await page.reload();
  await page.getByRole('heading', { name: '登录Corvane' }).waitFor();
  await alert.waitFor();
  assert.equal(await alert.innerText(), codedText('CV_CONNECTION_REFUSED'));
});
