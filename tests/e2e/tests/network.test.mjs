// The relationship network, the start page, against a real service: a
// member's own contacts with the unlinked ones waiting, the team's member
// groups, recording one's own relationship, asking for a protected
// contact's details, and the quick record and follow-up drawers started
// from the inspector.
import assert from 'node:assert/strict';
import { api, expectAccessible, flow, MEMBER, openSignedIn, seedWorkspace, stack } from '../lib/harness.mjs';

const QIAN = { ...MEMBER, displayName: '钱同事', username: 'qian.member', password: 'Qian-pass-2026' };
const SUN = { ...MEMBER, displayName: '孙同事', username: 'sun.member', password: 'Sun-pass-2026' };

const business = (base, op, token, body = {}) => api(base, 'POST', `/api/v1/business/${op}`, { token, body });

async function prepare(base) {
  const seeded = await seedWorkspace(base, {
    members: [MEMBER, QIAN, SUN],
    people: [
      { by: MEMBER.username, name: '周明远', company: '远山资本', role: '合伙人' },
      { by: QIAN.username, name: '李浩', company: '青禾科技', role: '创始人' },
      { by: MEMBER.username, name: '王小雨', company: '', role: '' },
      { by: 'admin', name: '郑华', company: '华北物流', role: '总经理', phone: '13800001111' },
      { by: SUN.username, name: '孙立', company: '立信咨询', role: '顾问' },
    ],
  });
  const [zhou, li] = seeded.people;
  const token = (user) => seeded.tokens[user.username];
  // Links: 周明远 introduced 陈思琪 (both Zhao's); 李浩 introduced 吴桐 (Qian's)
  // and Zhao's 周明远 introduced Sun's 马骏.
  const chen = await business(base, 'people.create', token(MEMBER), { name: '陈思琪', company: '星河传媒', introducerPersonId: zhou.id });
  const wu = await business(base, 'people.create', token(QIAN), { name: '吴桐', company: '青禾科技', introducerPersonId: li.id });
  const ma = await business(base, 'people.create', token(SUN), { name: '马骏', company: '立信咨询', introducerPersonId: zhou.id });
  return { ...seeded, chen, wu, ma };
}

flow('the network from a member’s own contacts to the team, relationships, access and actions', async (t) => {
  const { page, client, service, prepared } = await stack(t, { setup: prepare });
  const [, li, , zheng] = prepared.people;
  const zhaoToken = prepared.tokens[MEMBER.username];
  await openSignedIn(page, client, MEMBER);

  // The start page: Zhao's own contacts; 王小雨 has no link and waits.
  await page.getByRole('heading', { level: 1, name: '关系总览' }).waitFor();
  const canvas = page.getByRole('group', { name: '我的关系网络' });
  await canvas.getByRole('button', { name: /周明远/ }).waitFor();
  await canvas.getByRole('button', { name: /陈思琪/ }).waitFor();
  // 马骏 is Sun's, reached through Zhao's 周明远: a context card.
  await canvas.getByRole('button', { name: /马骏.*团队关联|团队关联.*马骏/ }).waitFor();
  await page.getByRole('heading', { name: '待补充关系 1' }).waitFor();
  await page.getByRole('list', { name: '待补充关系' }).getByRole('button', { name: /王小雨/ }).waitFor();
  await page.getByText('我维护 3 人').waitFor();
  await expectAccessible(page, 'the network page');

  // The first card is selected; its introduction path shows in the footer.
  const inspector = page.getByRole('region', { name: '当前选中' });
  await inspector.getByText('周明远', { exact: true }).waitFor();
  await canvas.getByRole('button', { name: /陈思琪/ }).click();
  await page.getByText('周明远 → 陈思琪').waitFor();
  await inspector.getByRole('button', { name: '周明远' }).waitFor(); // the introducer

  // The team: one group per maintaining member.
  await page.getByRole('button', { name: '团队人脉' }).click();
  const team = page.getByRole('group', { name: '团队关系网络' });
  await team.getByText('赵成员 · 2 人').waitFor();
  await team.getByText('钱同事 · 2 人').waitFor();
  await team.getByText('孙同事 · 1 人').waitFor();
  await page.getByText('4 位成员 · 8 位人脉').waitFor();

  // "我也认识此人" on Qian's 李浩: close, met at work.
  await team.getByRole('button', { name: /李浩/ }).click();
  await inspector.getByText('尚无成员记录自己的关系').waitFor();
  await inspector.getByRole('button', { name: '我也认识此人' }).click();
  const editor = page.getByRole('dialog', { name: '我与李浩的关系' });
  await editor.getByRole('button', { name: '紧密' }).waitFor();
  await expectAccessible(page, 'the relationship editor');
  await editor.getByRole('button', { name: '紧密' }).click();
  await editor.getByLabel('认识方式').selectOption('工作认识');
  await editor.getByRole('textbox', { name: /给自己的备注/ }).fill('创业营同期');
  await editor.getByText('5 / 500').waitFor();
  await editor.getByRole('button', { name: '保存关系' }).click();
  await editor.waitFor({ state: 'detached' });
  const known = inspector.getByRole('list', { name: '认识此人的成员' });
  await known.getByText('赵成员（我）').waitFor();
  await known.getByText('紧密').waitFor();
  await inspector.getByRole('button', { name: '编辑我的关系' }).waitFor();
  const held = await business(service.url, 'network.personal', zhaoToken, { id: li.id });
  assert.deepEqual([held.exists, held.strength, held.source, held.privateNote], [true, 'close', '工作认识', '创业营同期']);

  // A changed field asks before closing; set back to what was loaded, it closes without asking.
  await inspector.getByRole('button', { name: '编辑我的关系' }).click();
  await editor.getByRole('button', { name: '一般' }).click();
  await editor.locator('[data-unsaved]').waitFor();
  await editor.getByRole('button', { name: '取消' }).click();
  await editor.getByText('放弃尚未保存的关系？').waitFor();
  await editor.getByRole('button', { name: '继续编辑' }).click();
  await editor.getByRole('button', { name: '紧密' }).click();
  await editor.getByRole('button', { name: '取消' }).click();
  await editor.waitFor({ state: 'detached' });

  // The admin's 郑华 is protected: ask for the details.
  await page.getByRole('list', { name: '待补充关系' }).getByRole('button', { name: /郑华/ }).click();
  await inspector.getByText('联系方式受保护').waitFor();
  await inspector.getByRole('button', { name: '申请查看' }).click();
  const request = page.getByRole('dialog', { name: '申请查看联系方式' });
  await request.waitFor();
  await expectAccessible(page, 'the access request drawer');
  await request.getByRole('textbox', { name: /申请原因/ }).fill('洽谈仓储合作，需要电话沟通');
  await request.getByRole('button', { name: '提交查看申请' }).click();
  await request.waitFor({ state: 'detached' });
  await inspector.getByRole('button', { name: '申请中' }).waitFor();
  assert.equal(await inspector.getByRole('button', { name: '申请中' }).isDisabled(), true);
  const network = await business(service.url, 'network.get', zhaoToken);
  assert.equal(network.people.find((p) => p.id === zheng.id).access, 'pending');

  // "记录联系": the quick record with the contact chosen and kind "已联系".
  await inspector.getByRole('button', { name: '记录联系' }).click();
  const record = page.getByRole('dialog', { name: '快速记录' });
  await record.getByRole('option', { name: /郑华/, selected: true }).waitFor();
  await record.getByRole('button', { name: '已联系', pressed: true }).waitFor();
  await record.getByRole('button', { name: '关闭' }).first().click();
  await record.waitFor({ state: 'detached' });

  // "创建跟进": the follow-up drawer with the contact chosen.
  await inspector.getByRole('button', { name: '创建跟进' }).click();
  const plan = page.getByRole('dialog', { name: '新建跟进计划' });
  await plan.getByText('已选择').waitFor();
  await plan.getByText('郑华').first().waitFor();
  await plan.getByRole('button', { name: '关闭' }).first().click();
  await plan.waitFor({ state: 'detached' });
});
