// The follow-up page with tasks in every bucket, its two drawers, and the
// quick-record and reminder-settings dialogs.
const PEOPLE = [
  { name: '周明远', company: '远山资本', role: '合伙人', tags: ['投资'] },
  { name: '陈思琪', company: '星河传媒', role: '市场总监', tags: ['媒体'] },
  { name: '王立诚', company: '立诚律师事务所', role: '主任律师', tags: [] },
  { name: '李星河', company: '', role: '独立顾问', tags: [] },
  { name: '赵子涵', company: '青禾科技', role: '产品副总裁', tags: ['SaaS'] },
  { name: '孙雅婷', company: '明德基金会', role: '项目主管', tags: [] },
];

// Local wall-clock time `days` from today at `hour`:`minute`, as RFC 3339 UTC.
function at(days, hour, minute = 0) {
  const d = new Date();
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + days, hour, minute).toISOString();
}

export async function prepare(ctx) {
  const people = [];
  for (const p of PEOPLE) people.push(await ctx.business('people.create', p));
  const plan = (i, title, dueAt, ownerName = '') =>
    ctx.business('followups.create', { personId: people[i].id, title, dueAt, ownerName, planNotes: '' });

  await plan(0, '电话回访融资进度', at(-3, 10));
  await plan(2, '确认合同修订意见', at(-1, 16, 30));
  await plan(1, '发送联合活动方案', at(0, 9, 30));
  await plan(4, '约产品演示时间', at(0, 14));
  await plan(5, '提交合作意向书', at(0, 17, 15), '林管理');
  await plan(3, '邀请参加行业沙龙', at(2, 15));
  await plan(0, '准备尽调材料清单', at(4, 10));
  await plan(4, '跟进试用反馈', at(9, 11));
  for (const [i, title, content, next] of [
    [1, '介绍媒体资源', '对方愿意本月内安排一次专访。', '确定专访提纲'],
    [5, '了解公益项目需求', '需求明确，等待预算审批。', ''],
  ]) {
    const task = await plan(i, title, at(-2, 10));
    await ctx.business('followups.complete', {
      taskId: task.id,
      method: 'meeting',
      followedUpAt: new Date(Date.now() - 3600_000).toISOString(),
      content,
      resultStatus: 'progressed',
      scheduleNext: Boolean(next),
      nextTitle: next,
      nextDueAt: next ? at(6, 10) : '',
      nextOwnerName: '',
    });
  }

  return [
    { name: 'page', hash: '#/followups' },
    {
      name: 'page-overdue',
      hash: '#/followups',
      act: async (h) => {
        await h.click('已逾期 2');
      },
    },
    {
      name: 'create-drawer',
      hash: '#/followups',
      act: async (h) => {
        await h.click('.page__header .button--primary');
        await h.waitFor('新建跟进计划');
      },
    },
    {
      name: 'complete-drawer',
      hash: '#/followups',
      act: async (h) => {
        await h.click('已逾期 2');
        await h.click('立即跟进');
        await h.waitFor('保存并完成本次跟进');
      },
    },
    {
      name: 'quick-record',
      hash: `#/people/${people[0].id}`,
      act: async (h) => {
        await h.click('快速记录');
        await h.waitFor('关联人脉');
        await h.click('已联系');
      },
    },
    {
      name: 'reminder-settings',
      hash: '#/followups',
      act: async (h) => {
        await h.click('当前用户菜单');
        await h.click('提醒设置');
        await h.waitFor('保存设置');
      },
    },
  ];
}
