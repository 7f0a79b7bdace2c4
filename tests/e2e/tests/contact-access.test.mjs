// Protected contact details end to end with three accounts: a member asks
// for a colleague's contact, the colleague (the contact's maintainer)
// approves, later revokes; the member sees exactly the granted fields in
// between and masked values before and after. Every answer the member's
// client receives through the bridge is checked, not only the screen.
import assert from 'node:assert/strict';
import { MEMBER, expectAccessible, flow, openSignedIn, openUserMenu, seedWorkspace, stack } from '../lib/harness.mjs';

const MAINTAINER = {
  displayName: '钱负责',
  username: 'qian.owner',
  password: 'Owner-pass-2026',
  role: 'member',
  mustChangePassword: false,
};

const CONTACT = {
  by: MAINTAINER.username,
  name: '王小明',
  phone: '13800001111',
  wechat: 'wxm_2026',
  email: 'wxm@example.cn',
  company: '星河科技',
  role: '产品总监',
};

// Collects the JSON answers of the page's bridge calls (the browser shell
// answers POST /bridge/<Operation>) while `enabled`.
function recordBridge(page) {
  const answers = [];
  let enabled = false;
  page.on('response', async (response) => {
    if (!enabled || !new URL(response.url()).pathname.startsWith('/bridge/')) return;
    try {
      answers.push({ op: response.url().split('/bridge/')[1].split('?')[0], text: await response.text() });
    } catch {
      // The page went away before the body was read.
    }
  });
  return {
    start() {
      answers.length = 0;
      enabled = true;
    },
    stop() {
      enabled = false;
      return [...answers];
    },
  };
}

// No answer the member received may carry a value outside `allowed`.
function assertNoLeak(answers, allowed) {
  assert.ok(answers.some((a) => a.op === 'GetPerson'), 'the member loaded the person');
  for (const field of ['phone', 'wechat', 'email']) {
    if (allowed.includes(field)) continue;
    const leak = answers.find((a) => a.text.includes(CONTACT[field]));
    assert.equal(leak, undefined, `the member received the real ${field} in ${leak?.op}`);
  }
}

async function signOut(page) {
  const menu = await openUserMenu(page);
  await menu.getByRole('menuitem', { name: '退出登录' }).click();
  await page.getByRole('button', { name: '登录', exact: true }).waitFor();
}

const card = (page) => page.getByRole('region', { name: '联系方式' });

async function contactValues(page) {
  return card(page).locator('dd').allTextContents();
}

flow('a member asks, the maintainer approves and revokes, the member sees only what is granted', async (t) => {
  let personId = '';
  const { page, client } = await stack(t, {
    setup: async (base) => {
      const seeded = await seedWorkspace(base, { members: [MAINTAINER, MEMBER], people: [CONTACT] });
      personId = seeded.people[0].id;
      return seeded;
    },
  });
  const bridge = recordBridge(page);
  const openContact = async () => {
    await page.evaluate((hash) => {
      window.location.hash = hash;
    }, `#/people/${personId}`);
    await page.getByRole('heading', { name: CONTACT.name, level: 1 }).waitFor();
  };

  // The member sees the protection and masked values only, and asks for phone and WeChat.
  bridge.start();
  await openSignedIn(page, client, MEMBER);
  await openContact();
  await card(page).getByText('受权限保护').waitFor();
  const masked = await contactValues(page);
  assert.equal(masked.length, 3);
  assert.ok(masked.every((v, i) => v !== [CONTACT.phone, CONTACT.wechat, CONTACT.email][i]));
  await expectAccessible(page, 'the protected person page');

  await page.getByRole('button', { name: '申请查看联系方式' }).click();
  const drawer = page.getByRole('dialog', { name: '申请查看联系方式' });
  await drawer.getByRole('button', { name: '邮箱' }).click();
  const reason = drawer.getByRole('textbox', { name: '申请原因 *' });
  await reason.fill('合作沟通');
  await drawer.getByRole('button', { name: '提交查看申请' }).click();
  await drawer.getByRole('alert').getByText('申请原因至少需要 5 个字符').waitFor();
  await expectAccessible(page, 'the request drawer');
  await reason.fill('合作沟通需要电话');
  await drawer.getByRole('button', { name: '提交查看申请' }).click();
  await page.getByRole('button', { name: '联系方式查看申请已提交' }).waitFor();
  assert.equal(await page.getByRole('button', { name: '等待负责人处理' }).isDisabled(), true);
  await signOut(page);
  assertNoLeak(bridge.stop(), []);

  // The maintainer sees the badge and approves at "#/approvals".
  await openSignedIn(page, client, MAINTAINER);
  await page.getByTestId('pending-badge').getByText('1', { exact: true }).waitFor();
  await page.getByRole('button', { name: '待我审批' }).click();
  await page.getByRole('heading', { name: '待我审批', level: 1 }).waitFor();
  await page.getByText('1 项待处理').waitFor();
  const row = page.getByRole('row').filter({ hasText: MEMBER.displayName });
  await row.getByText('合作沟通需要电话').waitFor();
  await expectAccessible(page, 'the approvals page');
  await row.getByRole('button', { name: '同意查看' }).click();
  const dialog = page.getByRole('dialog', { name: `同意 ${MEMBER.displayName} 查看联系方式` });
  await dialog.getByText(`联系人：${CONTACT.name}`).waitFor();
  await expectAccessible(page, 'the approve dialog');
  await dialog.getByRole('button', { name: '确认同意' }).click();
  await page.getByText('0 项待处理').waitFor();
  await page.getByTestId('pending-badge').waitFor({ state: 'detached' });
  await signOut(page);

  // The member now sees phone and WeChat, the e-mail stays masked.
  bridge.start();
  await openSignedIn(page, client, MEMBER);
  await openContact();
  await page.reload();
  await page.getByRole('heading', { name: CONTACT.name, level: 1 }).waitFor();
  await card(page).getByText(CONTACT.phone).waitFor();
  const granted = await contactValues(page);
  assert.equal(granted[0], CONTACT.phone);
  assert.equal(granted[1], CONTACT.wechat);
  assert.notEqual(granted[2], CONTACT.email);
  await signOut(page);
  assertNoLeak(bridge.stop(), ['phone', 'wechat']);

  // The maintainer revokes on "授权管理".
  await openSignedIn(page, client, MAINTAINER);
  await page.getByRole('button', { name: '待我审批' }).click();
  await page.getByRole('tab', { name: '授权管理' }).click();
  await page.getByRole('row').filter({ hasText: MEMBER.displayName }).getByRole('button', { name: '撤销授权' }).click();
  const revoke = page.getByRole('dialog', { name: `撤销 ${MEMBER.displayName} 的联系方式授权` });
  await expectAccessible(page, 'the revoke dialog');
  await revoke.getByRole('button', { name: '确认撤销' }).click();
  await page.getByText('当前没有有效授权').waitFor();
  await signOut(page);

  // Masked again for the member.
  bridge.start();
  await openSignedIn(page, client, MEMBER);
  await openContact();
  await card(page).getByText('受权限保护').waitFor();
  const again = await contactValues(page);
  assert.deepEqual(again, masked);
  assertNoLeak(bridge.stop(), []);
});
