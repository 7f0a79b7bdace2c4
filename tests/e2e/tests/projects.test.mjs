// A project from creation to archive and back: every step goes through the
// page, and what it saved is read back from the service.
import assert from 'node:assert/strict';
import { ADMIN, api, bootstrap, expectAccessible, flow, openSignedIn, stack } from '../lib/harness.mjs';

const call = (base, token, op, body) => api(base, 'POST', `/api/v1/business/${op}`, { token, body });

flow('a project is created, edited, progressed, archived and reactivated', async (t) => {
  const { page, client, service, prepared: token } = await stack(t, {
    setup: async (base) => {
      const admin = await bootstrap(base);
      await call(base, admin, 'organizations.create', { name: '华东医疗集团', organizationType: '医院', region: '上海' });
      return admin;
    },
  });
  const read = (op, body) => call(service.url, token, op, body);

  await openSignedIn(page, client, ADMIN);
  await page.evaluate(() => {
    window.location.hash = '#/projects';
  });
  await page.getByRole('heading', { level: 1, name: '项目管理' }).waitFor();
  await page.getByText('暂无项目机会').waitFor();
  await expectAccessible(page, 'workspace');

  // Create through the drawer.
  await page.getByRole('button', { name: '新增项目' }).click();
  const create = page.getByRole('dialog', { name: '新增项目' });
  await create.getByRole('option', { name: '华东医疗集团' }).waitFor({ state: 'attached' });
  await expectAccessible(page, 'create drawer');
  await create.getByLabel('项目名称').fill('智慧病房改造');
  await create.getByLabel('关联组织').selectOption({ label: '华东医疗集团' });
  await create.getByLabel('当前阶段').selectOption('evaluation');
  await create.getByLabel('行动标题').fill('确认病区需求');
  await create.getByLabel('计划日期').fill('2027-03-15');
  await create.getByLabel('计划时间').fill('14:30');
  await create.getByLabel('项目备注').fill('院方希望二季度启动');
  await create.getByRole('button', { name: '保存项目' }).click();
  await create.waitFor({ state: 'detached' });
  const row = page.getByRole('row', { name: /智慧病房改造/ });
  await row.waitFor();

  let ws = await read('projects.workspace', { id: '' });
  const created = ws.projects.find((p) => p.name === '智慧病房改造');
  assert.ok(created, 'the service lists the new project');
  assert.equal(created.organizationName, '华东医疗集团');
  assert.equal(created.stage, 'evaluation');
  assert.equal(created.status, 'active');
  assert.equal(created.nextActionTitle, '确认病区需求');
  assert.equal(created.nextActionOwnerName, ADMIN.displayName);
  const plannedLocal = await page.evaluate(() => new Date(2027, 2, 15, 14, 30).toISOString());
  assert.equal(Date.parse(created.nextActionAt), Date.parse(plannedLocal));
  const id = created.id;

  // Open it.
  const summary = page.getByRole('complementary', { name: '项目摘要' });
  await summary.getByRole('heading', { name: '智慧病房改造' }).waitFor();
  await summary.getByRole('button', { name: '查看项目详情' }).click();
  await page.waitForFunction((want) => window.location.hash === `#/projects/${want}`, id);
  await page.getByRole('heading', { level: 1, name: '智慧病房改造' }).waitFor();
  await expectAccessible(page, 'detail');

  // Edit.
  await page.getByRole('button', { name: '编辑项目' }).click();
  const edit = page.getByRole('dialog', { name: '编辑项目' });
  await expectAccessible(page, 'edit drawer');
  await edit.getByLabel('项目目标').fill('三个病区完成智慧化改造');
  await edit.getByLabel('项目状态').selectOption('follow_up');
  await edit.getByRole('button', { name: '保存修改' }).click();
  await edit.waitFor({ state: 'detached' });
  await page.getByText('三个病区完成智慧化改造').waitFor();
  let detail = await read('projects.detail', { id });
  assert.equal(detail.goal, '三个病区完成智慧化改造');
  assert.equal(detail.status, 'follow_up');
  assert.equal(detail.organizationName, '华东医疗集团');

  // Record progress with a next action.
  await page.getByRole('button', { name: '记录进展' }).click();
  const progress = page.getByRole('dialog', { name: '记录进展' });
  await expectAccessible(page, 'progress drawer');
  await progress.getByRole('button', { name: '会议' }).click();
  await progress.getByLabel('进展标题').fill('完成方案交流');
  await progress.getByLabel('进展内容').fill('院方认可分期实施');
  await progress.getByLabel('项目阶段').selectOption('proposal');
  await progress.getByLabel('行动事项').fill('提交报价单');
  await progress.getByRole('button', { name: '保存进展' }).click();
  await progress.waitFor({ state: 'detached' });
  const timeline = page.getByRole('region', { name: '推进记录' });
  await timeline.getByText('完成方案交流').waitFor();
  await timeline.getByText(`${ADMIN.displayName} · 会议`).waitFor();
  detail = await read('projects.detail', { id });
  assert.equal(detail.stage, 'proposal');
  assert.equal(detail.nextActionTitle, '提交报价单');
  const entry = detail.updates.find((u) => u.title === '完成方案交流');
  assert.ok(entry, 'the timeline holds the progress');
  assert.equal(entry.channel, '会议');
  assert.equal(entry.summary, '院方认可分期实施');

  // Archive with a conclusion.
  await page.getByRole('button', { name: '关闭项目' }).click();
  const archive = page.getByRole('dialog', { name: '关闭与归档项目' });
  await expectAccessible(page, 'archive drawer');
  await archive.getByRole('radio', { name: /暂缓/ }).click();
  await archive.getByLabel('关闭说明').fill('院方预算延后到下半年');
  await archive.getByLabel('关闭日期').fill('2027-03-20');
  await archive.getByLabel('最终成果').fill('完成需求调研');
  await archive.getByRole('button', { name: '确认关闭并归档' }).click();
  await page.waitForFunction((want) => window.location.hash === `#/projects?scope=archived&selected=${want}`, id);
  const archivedSummary = page.getByRole('complementary', { name: '已归档项目摘要' });
  await archivedSummary.getByRole('heading', { name: '智慧病房改造' }).waitFor();
  await archivedSummary.getByText('关闭项目并归档，结论：暂缓').waitFor();
  await archivedSummary.getByText('2027-03-20').waitFor();
  await expectAccessible(page, 'archived list');
  ws = await read('projects.workspace', { id: '' });
  const closed = ws.archivedProjects.find((p) => p.id === id);
  assert.ok(closed, 'the service lists the project as archived');
  assert.equal(closed.conclusion, 'paused');
  assert.equal(closed.reason, '院方预算延后到下半年');
  assert.equal(closed.closedAt.slice(0, 10), '2027-03-20');
  assert.ok(!ws.projects.some((p) => p.id === id));

  // An archived project's detail offers no actions.
  await archivedSummary.getByRole('button', { name: '查看项目详情' }).click();
  await page.getByRole('heading', { level: 1, name: '智慧病房改造' }).waitFor();
  await page.getByText('已归档', { exact: true }).waitFor();
  for (const name of ['编辑项目', '记录进展', '关闭项目']) {
    assert.equal(await page.getByRole('button', { name }).count(), 0, `${name} on an archived project`);
  }

  // Reactivate.
  await page.goBack();
  await archivedSummary.getByRole('button', { name: '重新激活' }).click();
  await page.getByRole('button', { name: '进行中 1' }).and(page.locator('[aria-pressed="true"]')).waitFor();
  await page.getByRole('row', { name: /智慧病房改造/ }).waitFor();
  ws = await read('projects.workspace', { id: '' });
  assert.ok(ws.projects.some((p) => p.id === id), 'back among the projects in progress');
  assert.equal(ws.archivedProjects.length, 0);
});
