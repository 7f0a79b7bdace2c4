// Follow-ups against a real service: planning, completing with a next step,
// a quick record from a person's page, a quick record retried across a
// service restart (stored once), and reminder settings in custom mode.
import assert from 'node:assert/strict';
import {
  ADMIN,
  api,
  codedText,
  expectAccessible,
  flow,
  openSignedIn,
  openUserMenu,
  seedWorkspace,
  stack,
  startTeamd,
} from '../lib/harness.mjs';

const DAY = 86_400_000;

// "YYYY-MM-DDTHH:MM" of a datetime-local input, `days` from today at 10:00 local time.
function localInput(days) {
  const d = new Date();
  const at = new Date(d.getFullYear(), d.getMonth(), d.getDate() + days, 10, 0);
  const two = (n) => String(n).padStart(2, '0');
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}T${two(at.getHours())}:${two(at.getMinutes())}`;
}

const business = (base, op, token, body = {}) => api(base, 'POST', `/api/v1/business/${op}`, { token, body });

flow('plan, complete, record quickly (also across a restart) and set reminders', async (t) => {
  const { page, client, service, prepared } = await stack(t, {
    setup: async (base) => {
      const seeded = await seedWorkspace(base, {
        people: [
          { name: '周明远', company: '远山资本', role: '合伙人', tags: ['投资'] },
          { name: '陈思琪', company: '', role: '市场总监', tags: [] },
        ],
      });
      await business(base, 'followups.create', seeded.adminToken, {
        personId: seeded.people[0].id,
        title: '电话回访融资进度',
        dueAt: new Date(Date.now() - 3 * DAY).toISOString(),
      });
      return seeded;
    },
  });
  const chen = prepared.people[1];
  const token = prepared.adminToken;
  await openSignedIn(page, client, ADMIN);

  // The page, with the overdue task counted.
  await page.goto(`${client.url.split('#')[0]}#/followups`);
  await page.getByRole('heading', { level: 1, name: '跟进管理' }).waitFor();
  await page.getByRole('button', { name: '已逾期 1' }).waitFor();
  await expectAccessible(page, 'the follow-up page');

  // Plan a follow-up for next week: it lands in "未来计划".
  await page.getByRole('button', { name: '记录跟进', exact: true }).click();
  const create = page.getByRole('dialog', { name: '新建跟进计划' });
  await create.getByPlaceholder('搜索姓名、公司或标签').fill('市场');
  await create.getByRole('button', { name: /陈思琪/ }).click();
  await create.getByText('已选择').waitFor();
  await create.getByRole('textbox', { name: /行动事项/ }).fill('发送合作方案');
  await create.getByLabel('计划时间').fill(localInput(7));
  await expectAccessible(page, 'the plan drawer');
  await create.getByRole('button', { name: '创建跟进计划' }).click();
  await page.getByText('已创建跟进计划：发送合作方案').waitFor();
  await page.getByRole('button', { name: /^未来计划/, pressed: true }).waitFor();
  const list = page.getByRole('list', { name: '未来计划' });
  await list.getByText('发送合作方案').waitFor();

  // Complete the overdue task and plan the next step in one go.
  await page.getByRole('button', { name: /^已逾期/ }).click();
  await page.getByRole('list', { name: '逾期待跟进' }).getByRole('button', { name: '立即跟进' }).click();
  const complete = page.getByRole('dialog', { name: '记录跟进' });
  await complete.getByText('逾期 3 天').waitFor();
  await expectAccessible(page, 'the completion drawer');
  await complete.getByRole('textbox', { name: /沟通内容/ }).fill('对方确认下月启动尽调');
  await complete.getByRole('textbox', { name: /行动事项/ }).fill('安排第二次会议');
  await complete.getByRole('button', { name: '保存并完成本次跟进' }).click();
  await page.getByText('已完成跟进，并创建下一步：安排第二次会议').waitFor();
  await page.getByRole('button', { name: '已逾期 0' }).waitFor();
  await page.getByRole('button', { name: /^未来计划/ }).click();
  await page.getByRole('list', { name: '未来计划' }).getByText('安排第二次会议').waitFor();
  await page.getByRole('region', { name: '最近完成' }).getByText('对方确认下月启动尽调').waitFor();

  // A quick record from 陈思琪's page: she is preselected, and "已联系"
  // moves her last contact time.
  await page.goto(`${client.url.split('#')[0]}#/people/${chen.id}`);
  await page.getByText('最近联系：尚未联系').waitFor();
  await page.getByRole('button', { name: '快速记录' }).click();
  const record = page.getByRole('dialog', { name: '快速记录' });
  await record.getByRole('option', { name: '陈思琪 · 未填写公司', selected: true }).waitFor();
  await record.getByRole('button', { name: '备忘', pressed: true }).waitFor();
  await expectAccessible(page, 'the quick-record dialog');
  await record.getByRole('button', { name: '已联系' }).click();
  await record.getByRole('textbox', { name: /记录内容/ }).fill('微信沟通了合作方案');
  await record.getByRole('button', { name: '保存记录' }).click();
  await record.waitFor({ state: 'detached' });
  await page.getByText('最近联系：今天').waitFor();
  const afterRecord = await business(service.url, 'people.get', token, { id: chen.id });
  assert.ok(afterRecord.lastContactAt, 'the contact record set the last contact time');
  assert.ok(Date.now() - Date.parse(afterRecord.lastContactAt) < 5 * 60_000, afterRecord.lastContactAt);
  const interactionsBefore = afterRecord.interactions.length;

  // A quick record with a reminder, saved while the service is down and
  // again once it is back: one interaction, one reminder, and the list
  // picks the reminder up without showing its loading state.
  await page.goto(`${client.url.split('#')[0]}#/followups`);
  await page.getByRole('button', { name: /^未来计划/ }).click();
  await page.getByRole('list', { name: '未来计划' }).waitFor();
  await page.evaluate(() => {
    window.__sawLoading = false;
    new MutationObserver(() => {
      if (document.querySelector('[aria-label="正在读取跟进任务"]')) window.__sawLoading = true;
    }).observe(document.body, { childList: true, subtree: true });
  });
  await page.getByRole('button', { name: '快速记录' }).click();
  await record.getByRole('searchbox', { name: '搜索关联人脉' }).fill('陈');
  await record.getByRole('option', { name: '陈思琪 · 未填写公司' }).click();
  await record.getByRole('button', { name: '已联系' }).click();
  await record.getByRole('textbox', { name: /记录内容/ }).fill('电话确认了样品寄送地址');
  await record.getByRole('switch', { name: '安排下次提醒' }).check();
  await record.getByLabel('提醒时间').fill(localInput(5));
  await record.getByRole('textbox', { name: '提醒事项' }).fill('寄送样品');

  await service.stop();
  await record.getByRole('button', { name: '保存记录并创建提醒' }).click();
  const failure = record.getByRole('alert');
  await failure.waitFor();
  assert.equal(await failure.innerText(), codedText('CV_CONNECTION_REFUSED'));
  const again = await startTeamd({ db: service.dbPath, port: service.port });
  t.after(() => again.stop());
  await record.getByRole('button', { name: '保存记录并创建提醒' }).click();
  await record.waitFor({ state: 'detached' });
  await page.getByRole('list', { name: '未来计划' }).getByText('寄送样品').waitFor();
  assert.equal(await page.evaluate(() => window.__sawLoading), false, 'the list refreshed silently');
  const stored = await business(again.url, 'people.get', token, { id: chen.id });
  assert.equal(stored.interactions.length, interactionsBefore + 1, 'the retried record was stored once');
  const reminders = (await business(again.url, 'followups.list', token)).filter((task) => task.title === '寄送样品');
  assert.equal(reminders.length, 1);

  // Reminder settings: 45 days is a custom interval, saved and read back.
  await (await openUserMenu(page)).getByRole('menuitem', { name: '提醒设置' }).click();
  const settings = page.getByRole('dialog', { name: '提醒设置' });
  await settings.getByRole('button', { name: '30天', pressed: true }).waitFor();
  await settings.getByRole('button', { name: '自定义' }).click();
  await settings.getByRole('spinbutton', { name: '自定义联系周期（天）' }).fill('45');
  await expectAccessible(page, 'the reminder settings dialog');
  await settings.getByRole('button', { name: '保存设置' }).click();
  await settings.waitFor({ state: 'detached' });
  assert.equal((await business(again.url, 'engagement.preferences', token)).intervalDays, 45);
  await (await openUserMenu(page)).getByRole('menuitem', { name: '提醒设置' }).click();
  assert.equal(await settings.getByRole('spinbutton', { name: '自定义联系周期（天）' }).inputValue(), '45');
  await settings.getByRole('button', { name: '自定义', pressed: true }).waitFor();
  await settings.getByRole('button', { name: '取消' }).click();
  await settings.waitFor({ state: 'detached' });
});
