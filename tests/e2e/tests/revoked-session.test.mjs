// A remembered session that the service has ended since is dropped quietly
// at the next start: the sign-in form appears without an error.
import assert from 'node:assert/strict';
import { ADMIN, api, bootstrap, flow, frame, signIn, signInThroughForm, stack, startClient } from '../lib/harness.mjs';

flow('a remembered session the service revoked opens the sign-in form without an error', async (t) => {
  const { page, client, service } = await stack(t, { setup: (base) => bootstrap(base) });
  await page.goto(client.url);
  await signInThroughForm(page, ADMIN.username, ADMIN.password);
  await frame(page).waitFor();

  // A password change elsewhere ends every session of the account.
  const elsewhere = await signIn(service.url, ADMIN.username, ADMIN.password);
  await api(service.url, 'POST', '/api/v1/auth/password/change', {
    token: elsewhere,
    body: { currentPassword: ADMIN.password, newPassword: 'Changed-pass-44' },
  });

  await client.stop();
  const again = await startClient({ apiUrl: service.url, home: client.home });
  t.after(() => again.stop());
  await page.goto(again.url);
  await page.getByRole('heading', { name: '登录Corvane' }).waitFor();
  assert.equal(await page.getByRole('alert').count(), 0);
  const refused = () => service.requests().filter((r) => r.path === '/api/v1/auth/me' && r.status === 401).length;
  assert.equal(refused(), 1, 'the stored session was presented once and refused');

  // The refused session was also removed from the keyring: the next start
  // has nothing to present.
  await again.stop();
  const third = await startClient({ apiUrl: service.url, home: client.home });
  t.after(() => third.stop());
  await page.goto(third.url);
  await page.getByRole('heading', { name: '登录Corvane' }).waitFor();
  assert.equal(refused(), 1);
  assert.equal(service.requests().filter((r) => r.path === '/api/v1/auth/me').length, 1);
});
