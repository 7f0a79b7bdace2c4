// Resource matching: a need recorded through the drawer is matched at once to
// the contacts whose tags and industry fit, with scores, reasons and trusted
// paths; a candidate opens its person page; an introduction plan becomes a
// follow-up task the service holds.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { ADMIN, api, expectAccessible, flow, openSignedIn, seedWorkspace, stack } from '../lib/harness.mjs';

const PEOPLE = [
  { name: '王建国', company: '华建集团', role: '总工程师', industry: '建筑工程', tags: ['消防', 'EPC'] },
  { name: '陈思远', company: '城设院', role: '所长', industry: '建筑工程', tags: ['消防'] },
  { name: '刘一凡', company: '远山资本', role: '合伙人', industry: '金融服务', tags: ['债券'] },
  { name: '赵经理', company: '滨江置业', role: '工程部经理', industry: '', tags: [] },
];

flow('a need created in the drawer lists its matching contacts and turns one into an introduction plan', async (t) => {
  const { page, client, service, prepared } = await stack(t, {
    setup: async (base) => {
      const seeded = await seedWorkspace(base, { people: PEOPLE.map((p) => ({ phone: '13800001111', ...p })) });
      // A real contact with 王建国: one more reason, a confirmed first step.
      await api(base, 'POST', '/api/v1/business/engagement.record.create', {
        token: seeded.adminToken,
        body: {
          requestId: randomUUID(),
          personId: seeded.people[0].id,
          kind: 'contact',
          content: '电话沟通了园区消防改造的经验',
          occurredAt: new Date(Date.now() - 2 * 86_400_000).toISOString(),
          method: 'phone',
        },
      });
      return seeded;
    },
  });
  const [wang, chen, liu] = prepared.people;

  await openSignedIn(page, client, ADMIN);
  await page.getByRole('navigation', { name: '主导航' }).getByRole('button', { name: '资源匹配' }).click();
  await page.getByRole('heading', { name: '资源匹配', level: 1 }).waitFor();
  await page.getByText('选择或新增资源后开始匹配').waitFor();
  await expectAccessible(page, 'resource matching page, empty');

  // Create the need through the drawer.
  await page.getByRole('button', { name: '新增资源' }).click();
  const create = page.getByRole('dialog', { name: '新增资源' });
  await create.getByLabel('资源标题').fill('滨江园区消防改造总包');
  await create.getByLabel('行业').selectOption('建筑工程');
  await create.getByLabel('地区').fill('上海');
  const tags = create.getByLabel('资源标签');
  await tags.fill('消防');
  await tags.press('Enter');
  await tags.fill('EPC');
  await tags.press('Enter');
  await create.getByLabel('详细说明').fill('寻找有消防改造经验的总包单位，明年一季度开工');
  await create.getByRole('searchbox', { name: '负责人' }).fill('赵');
  await create.getByRole('button', { name: /赵经理/ }).click();
  await expectAccessible(page, 'resource create drawer');
  await create.getByRole('button', { name: '保存并匹配' }).click();
  await create.waitFor({ state: 'detached' });

  // The two fitting contacts, best first; the third is not a candidate.
  await page.getByRole('heading', { name: '智能匹配 · 2 位' }).waitFor();
  const resourceCard = page.getByRole('button', { name: /滨江园区消防改造总包/ });
  assert.equal(await resourceCard.getAttribute('aria-pressed'), 'true');
  assert.match(await resourceCard.innerText(), /赵经理/);
  const candidates = page.getByRole('list', { name: '候选联系人' });
  const rows = candidates.getByRole('button');
  assert.equal(await rows.count(), 2);
  // Two shared tags and the industry, plus one recent contact: 40 + 20 + 5.
  assert.match(await rows.nth(0).innerText(), /王建国[\s\S]*65%/);
  // One shared tag and the industry.
  assert.match(await rows.nth(1).innerText(), /陈思远[\s\S]*40%/);
  assert.equal(await candidates.getByText(liu.name).count(), 0);
  assert.equal(await candidates.getByText(PEOPLE[3].name).count(), 0);

  // The proposed candidate's reasons, path and recent interaction.
  const panel = page.getByRole('heading', { name: '可信关系路径' }).locator('xpath=..');
  await panel.getByText('共同标签：消防、EPC').waitFor();
  await panel.getByText('行业一致：建筑工程').waitFor();
  await panel.getByText('近 90 天联系 1 次').waitFor();
  await panel.getByText('已联系（电话）').waitFor();
  const path = panel.getByRole('list', { name: '关系路径' });
  assert.deepEqual(await path.locator('.trust-path__name, .trust-path__label').allInnerTexts(), [
    ADMIN.displayName,
    '负责维护',
    wang.name,
  ]);
  assert.equal(await path.locator('.trust-path__step--unverified').count(), 0);
  await expectAccessible(page, 'resource matching page with a selected candidate');

  // The other candidate: maintained but never contacted, so its step is unconfirmed.
  await rows.nth(1).click();
  await panel.getByText('暂无已记录互动').waitFor();
  assert.equal(await path.locator('.trust-path__step--unverified').count(), 1);

  // A candidate opens its person page.
  await panel.getByRole('button', { name: '查看人物详情' }).click();
  await page.waitForFunction((id) => window.location.hash === `#/people/${id}`, chen.id);
  await page.goBack();
  await page.getByRole('heading', { name: '智能匹配 · 2 位' }).waitFor();

  // An introduction plan for the proposed candidate.
  await panel.getByRole('button', { name: '发起对接' }).click();
  const intro = page.getByRole('dialog', { name: '发起对接' });
  const action = intro.getByLabel('行动事项');
  assert.equal(await action.inputValue(), '联系赵经理，引荐王建国并安排消防方案交流');
  await intro.getByRole('button', { name: '电话沟通' }).click();
  await intro.getByLabel('计划备注').fill('带上园区消防验收资料');
  await expectAccessible(page, 'introduction drawer');
  await intro.getByRole('button', { name: '创建对接计划' }).click();
  await intro.waitFor({ state: 'detached' });
  await page.getByText(/已创建对接计划/).waitFor();

  // The service holds it as a follow-up task on the candidate.
  const tasks = await api(service.url, 'POST', '/api/v1/business/followups.list', {
    token: prepared.adminToken,
    body: {},
  });
  const task = tasks.find((x) => x.personId === wang.id);
  assert.ok(task, `no follow-up task for the candidate in ${JSON.stringify(tasks)}`);
  assert.equal(task.title, '联系赵经理，引荐王建国并安排消防方案交流');
  assert.equal(task.planNotes, '安排方案交流\n带上园区消防验收资料');
  // The default plan time: 10:00 on the page's local day two days ahead.
  const local = await page.evaluate((at) => [new Date(at).getHours(), new Date(at).getMinutes()], task.dueAt);
  assert.deepEqual(local, [10, 0]);
});
