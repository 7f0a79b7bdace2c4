// An administrator keeps the team's contacts: adds two through "新增联系人"
// (tags typed with mixed separators, and one introduced by another contact),
// sees them on top without a reload, works the search, the three filters,
// "清除筛选" and the pages over 17 contacts, and opens one with Enter.
import assert from 'node:assert/strict';
import { ADMIN, expectAccessible, flow, openSignedIn, seedWorkspace, stack } from '../lib/harness.mjs';

const COMPANIES = ['星河科技', '山海资本', '青禾创投'];
const SEEDED = Array.from({ length: 15 }, (_, i) => ({
  name: i === 0 ? '李华' : `联系人${String(i).padStart(2, '0')}`,
  company: COMPANIES[i % 3],
  role: i % 2 ? '产品总监' : '合伙人',
  tags: i % 4 === 0 ? ['投资'] : ['客户'],
}));

const rowNames = (page) =>
  page.locator('tbody tr').evaluateAll((rows) => rows.map((row) => row.getAttribute('aria-label')));

flow('an administrator adds, finds and opens contacts on "#/people"', async (t) => {
  const { page, client } = await stack(t, { setup: (base) => seedWorkspace(base, { people: SEEDED }) });
  await openSignedIn(page, client, ADMIN);
  await page.getByRole('navigation', { name: '主导航' }).getByRole('button', { name: '人脉' }).click();
  await page.getByRole('heading', { name: '人脉管理', level: 1 }).waitFor();
  await page.getByText('共 15 位联系人').waitFor();
  await expectAccessible(page, 'the people page');

  // First contact: tags typed with an ASCII comma, a full-width comma, blanks and a repeat.
  await page.getByRole('button', { name: '新增联系人' }).click();
  const drawer = page.getByRole('dialog', { name: '新增联系人' });
  await drawer.getByRole('textbox', { name: '姓名' }).fill('陈设计');
  await drawer.getByRole('textbox', { name: '标签' }).fill('设计, 投资，  设计  客户');
  await drawer.getByRole('list', { name: '标签预览' }).waitFor();
  await expectAccessible(page, 'the new-contact drawer');
  await drawer.getByRole('button', { name: '保存联系人' }).click();
  await page.getByRole('button', { name: '已保存联系人：陈设计' }).waitFor();
  assert.equal(await drawer.count(), 0);
  assert.equal((await rowNames(page))[0], '陈设计');
  const tags = await page
    .getByRole('row', { name: '陈设计' })
    .locator('.chip')
    .allTextContents();
  assert.deepEqual(tags, ['设计', '投资', '客户']);

  // Second contact, introduced by an existing one.
  await page.getByRole('button', { name: '新增联系人' }).click();
  await drawer.getByRole('textbox', { name: '姓名' }).fill('周介绍');
  await drawer.getByRole('combobox', { name: '认识方式' }).selectOption('他人介绍');
  await drawer.getByRole('searchbox', { name: '搜索中间人' }).fill('李华');
  await drawer.getByRole('button', { name: /李华/ }).click();
  await drawer.getByRole('button', { name: '移除中间人李华' }).waitFor();
  await drawer.getByRole('button', { name: '保存联系人' }).click();
  await page.getByRole('button', { name: '已保存联系人：周介绍' }).waitFor();
  assert.deepEqual((await rowNames(page)).slice(0, 2), ['周介绍', '陈设计']);

  // 17 contacts: three pages, the last holding one row.
  await page.getByText('共 17 位联系人').waitFor();
  await page.getByRole('button', { name: '3', exact: true }).click();
  assert.equal((await rowNames(page)).length, 1);

  // Search (joined fields, no separator) and the filters go back to page 1.
  const search = page.getByRole('searchbox', { name: '搜索联系人' });
  await search.fill('联系人04山海');
  await page.getByText('共 1 位联系人').waitFor();
  assert.deepEqual(await rowNames(page), ['联系人04']);
  await search.fill('');
  await page.getByRole('combobox', { name: '按组织筛选' }).selectOption('青禾创投');
  await page.getByText('共 5 位联系人').waitFor();
  await page.getByRole('combobox', { name: '按标签筛选' }).selectOption('投资');
  await page.getByText('共 1 位联系人').waitFor();
  await page.getByRole('combobox', { name: '按联系时间筛选' }).selectOption('recent');
  await page.getByText('没有找到符合条件的联系人').waitFor();
  await page.getByRole('button', { name: '清除筛选' }).click();
  await page.getByText('共 17 位联系人').waitFor();

  // Enter on a row opens the person, whose path names the introducer.
  await page.getByRole('row', { name: '周介绍' }).focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /^#\/people\/[0-9a-f-]{36}$/.test(window.location.hash));
  await page.getByRole('heading', { name: '周介绍', level: 1 }).waitFor();
  const path = await page.getByRole('list', { name: '关系路径' }).getByRole('listitem').allTextContents();
  assert.deepEqual(path, ['我', '李华', '周介绍']);
  await page.getByText('由 李华 引荐认识').waitFor();
  await expectAccessible(page, 'the person page');
});
