// "保持登录" keeps the session in the system keyring across a restart of the
// client; without it, or after signing out, a restart asks to sign in again.
import { ADMIN, bootstrap, flow, frame, openUserMenu, signInThroughForm, stack, startClient } from '../lib/harness.mjs';

flow('the remembered session survives a restart of corvane; sign-out and an unremembered one do not', async (t) => {
  const { page, client: first, service } = await stack(t, { setup: (base) => bootstrap(base) });
  const signInHeading = page.getByRole('heading', { name: '登录Corvane' });
  let client = first;

  // The client is restarted on the same home directory and service address,
  // so it looks for the same keyring item.
  async function restart() {
    await client.stop();
    client = await startClient({ apiUrl: service.url, home: first.home });
    t.after(() => client.stop());
    await page.goto(client.url);
  }

  await page.goto(client.url);
  await signInHeading.waitFor();

  // Signed in for this launch only.
  await signInThroughForm(page, ADMIN.username, ADMIN.password, { remember: false });
  await frame(page).waitFor();
  await restart();
  await signInHeading.waitFor();

  // Remembered, then signed out: the stored session goes with the sign-out.
  await signInThroughForm(page, ADMIN.username, ADMIN.password);
  await frame(page).waitFor();
  const menu = await openUserMenu(page);
  await menu.getByRole('menuitem', { name: '退出登录' }).click();
  await signInHeading.waitFor();
  await restart();
  await signInHeading.waitFor();

  // Remembered: the restarted client opens the frame without asking.
  await signInThroughForm(page, ADMIN.username, ADMIN.password);
  await frame(page).waitFor();
  await restart();
  await frame(page).waitFor();
  await (await openUserMenu(page)).getByText(ADMIN.displayName).waitFor();
});
