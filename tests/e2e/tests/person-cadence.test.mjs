// The cadence card of a person's page: "单独设置" with 45 days saves, "暂停提醒"
// pauses, and every save makes the page load the person again.
import assert from 'node:assert/strict';
import { ADMIN, expectAccessible, flow, openSignedIn, seedWorkspace, stack } from '../lib/harness.mjs';

flow('the cadence card saves an own interval and a pause, reloading the person each time', async (t) => {
  const { page, client, prepared } = await stack(t, {
    setup: (base) => seedWorkspace(base, { people: [{ name: '孙维护', company: '青禾创投' }] }),
  });
  const personLoads = [];
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/bridge/GetPerson') personLoads.push(request.url());
  });
  await openSignedIn(page, client, ADMIN);
  await page.evaluate((hash) => {
    window.location.hash = hash;
  }, `#/people/${prepared.people[0].id}`);
  const cadence = page.getByRole('region', { name: '人脉维护' });
  await cadence.getByRole('button', { name: '继承默认', pressed: true }).waitFor();
  await expectAccessible(page, 'the person page with its cadence card');
  const loadsBefore = personLoads.length;

  await cadence.getByRole('button', { name: '单独设置' }).click();
  await cadence.getByRole('button', { name: '单独设置', pressed: true }).waitFor();
  await cadence.getByRole('spinbutton', { name: '联系周期（天）' }).fill('45');
  await cadence.getByRole('button', { name: '保存周期' }).click();
  await page.waitForFunction(
    () => document.querySelector('#cadence-interval')?.value === '45' && !document.querySelector('[data-unsaved]'),
  );
  await cadence.getByRole('button', { name: '暂停提醒' }).click();
  await cadence.getByText('此人脉已暂停周期提醒').waitFor();
  assert.equal(await cadence.getByRole('button', { name: /稍后提醒/ }).count(), 0);

  // One load of the person per save (three saves).
  await page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));
  assert.equal(personLoads.length - loadsBefore, 3);

  // The service kept both: a fresh page shows the pause and, back on "单独设置", 45 days.
  await page.reload();
  await cadence.getByRole('button', { name: '暂停提醒', pressed: true }).waitFor();
  await cadence.getByRole('button', { name: '单独设置' }).click();
  assert.equal(await cadence.getByRole('spinbutton', { name: '联系周期（天）' }).inputValue(), '45');
});
