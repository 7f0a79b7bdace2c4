// Organizations: a new one opens on its own page with the contact whose
// company names it; a rename keeps the contact; the list shows the edit.
import assert from 'node:assert/strict';
import { ADMIN, expectAccessible, flow, openSignedIn, seedWorkspace, stack } from '../lib/harness.mjs';

flow('an organization is created, keeps its contact through a rename, and the list shows the edit', async (t) => {
  const { page, client } = await stack(t, {
    setup: (base) =>
      seedWorkspace(base, { people: [{ name: '周工', company: '北辰设计院 ', role: '总工程师', tags: [] }] }),
  });
  await openSignedIn(page, client, ADMIN);
  await page.evaluate(() => {
    window.location.hash = '#/organizations';
  });
  await page.getByRole('heading', { name: '组织管理', level: 1 }).waitFor();
  await page.getByText('没有找到符合条件的组织').waitFor();
  await expectAccessible(page, 'organizations, empty');

  await page.getByRole('button', { name: '新增组织' }).click();
  const drawer = page.getByRole('dialog', { name: '新增组织' });
  await expectAccessible(page, 'create drawer');
  await drawer.getByLabel('组织名称').fill('北辰设计院');
  await drawer.getByLabel('所属行业').selectOption('工程设计');
  await drawer.getByPlaceholder('输入标签后按回车添加').fill('设计院');
  await drawer.getByPlaceholder('输入标签后按回车添加').press('Enter');
  await drawer.getByRole('button', { name: '保存组织' }).click();

  await page.waitForFunction(() => /^#\/organizations\/[^/]+$/.test(window.location.hash));
  await page.getByRole('heading', { name: '北辰设计院', level: 1 }).waitFor();
  const contacts = page.getByRole('region', { name: /关键联系人/ });
  await contacts.getByRole('cell', { name: '周工', exact: true }).waitFor();
  await expectAccessible(page, 'organization detail');

  await page.getByRole('button', { name: '编辑组织' }).click();
  const edit = page.getByRole('dialog', { name: '编辑组织' });
  await expectAccessible(page, 'edit drawer');
  await edit.getByLabel('组织名称').fill('北辰工程设计集团');
  await edit.getByLabel('所在地区').fill('上海');
  await edit.getByRole('button', { name: '保存修改' }).click();
  await page.getByRole('heading', { name: '北辰工程设计集团', level: 1 }).waitFor();
  assert.equal(await edit.count(), 0);
  await contacts.getByRole('cell', { name: '周工', exact: true }).waitFor();
  assert.match(await page.getByText(/工程设计 · 上海/).innerText(), /未填写类型 · 工程设计 · 上海/);

  await page.getByRole('button', { name: '返回组织管理' }).click();
  const row = page.getByRole('button', { name: /北辰工程设计集团/ });
  await row.waitFor();
  assert.match(await row.innerText(), /上海/);
  assert.match(await row.innerText(), /1 位联系人/);
  const overview = page.getByRole('complementary', { name: '组织概览' });
  await overview.getByRole('heading', { name: '北辰工程设计集团' }).waitFor();
  await overview.getByText('周工').waitFor();
  await expectAccessible(page, 'organizations with overview');
});
