// The people directory and its drawer, a person's page (the administrator's
// own contact with history, and a colleague's contact), and the approvals
// page with its action dialog. Accounts are named for this module: every
// module shares one service.
const PEOPLE = [
  { name: '周明远', company: '远山资本', role: '合伙人', tags: ['投资', '早期'], relationship: 'strong', phone: '13800002026', wechat: 'zhou_my', email: 'zhou@yuanshan.cn', industry: '风险投资', notes: '关注企业服务与硬科技方向，每季度见一次面。' },
  { name: '陈思琪', company: '星河传媒', role: '市场总监', tags: ['媒体'] },
  { name: '王立诚', company: '立诚律师事务所', role: '主任律师', tags: ['法务'] },
  { name: '李星河', company: '', role: '独立顾问', tags: [] },
  { name: '赵子涵', company: '青禾科技', role: '产品副总裁', tags: ['SaaS', '客户'] },
  { name: '孙雅婷', company: '明德基金会', role: '项目主管', tags: ['公益'] },
  { name: '吴浩然', company: '远山资本', role: '投资经理', tags: ['投资'] },
  { name: '郑雨桐', company: '青禾科技', role: '销售总监', tags: ['客户'] },
  { name: '冯书言', company: '书言设计', role: '创始人', tags: ['设计'] },
  { name: '何嘉禾', company: '嘉禾农业', role: '总经理', tags: [] },
];

const MEMBER = { displayName: '周申请', username: 'people.requester', password: 'Member-pass-3', role: 'member', mustChangePassword: false };
const COLLEAGUE = { displayName: '钱负责', username: 'people.keeper', password: 'Owner-pass-2026', role: 'member', mustChangePassword: false };

function daysAgo(days, hour = 10) {
  const d = new Date();
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - days, hour).toISOString();
}

export async function prepare(ctx) {
  const people = [];
  for (const p of PEOPLE) people.push(await ctx.business('people.create', p));
  // An introduced contact.
  const introduced = await ctx.business('people.create', {
    name: '林知远',
    company: '知远咨询',
    role: '合伙人',
    tags: ['咨询'],
    introducerPersonId: people[0].id,
  });

  // History: completed follow-ups become interactions and the last contact.
  for (const [i, title, content, days] of [
    [0, '电话沟通融资计划', '对方计划下月启动新一期基金募集，可引荐两位 LP。', 3],
    [0, '参加年度投资峰会', '一起讨论了企业服务赛道的估值变化。', 40],
    [1, '介绍媒体资源', '对方愿意本月内安排一次专访。', 12],
    [4, '产品演示', '反馈积极，等待试用账号。', 35],
  ]) {
    const task = await ctx.business('followups.create', {
      personId: people[i].id,
      title,
      dueAt: daysAgo(days + 1),
      ownerName: '',
      planNotes: '',
    });
    await ctx.business('followups.complete', {
      taskId: task.id,
      method: 'meeting',
      followedUpAt: daysAgo(days),
      content,
      resultStatus: 'progressed',
      scheduleNext: false,
      nextTitle: '',
      nextDueAt: '',
      nextOwnerName: '',
    });
  }
  await ctx.business('followups.create', {
    personId: people[0].id,
    title: '约见讨论联合投资',
    dueAt: daysAgo(-5, 15),
    ownerName: '',
    planNotes: '',
  });

  // A colleague's contact, protected for the administrator's member, and
  // requests waiting for the administrator.
  const member = (await ctx.member(MEMBER)).token;
  const colleague = (await ctx.member(COLLEAGUE)).token;
  const reasons = ['下周洽谈合作，需要电话确认会议时间。', '准备邀请对方参加产品发布会。', '项目对接需要微信沟通细节。'];
  for (const [i, reason] of reasons.entries()) {
    await ctx.business(
      'contact-access.request',
      { personId: people[i + 1].id, fields: i === 1 ? ['email'] : ['phone', 'wechat'], reason },
      member,
    );
  }
  const colleagues = await ctx.business('people.create', { name: '钱多多', company: '多多电商', role: '运营总监', phone: '13911112222', wechat: 'qdd_2026', email: 'qdd@duoduo.cn', tags: ['电商'] }, colleague);

  return [
    { name: 'directory', hash: '#/people' },
    {
      name: 'create-drawer',
      hash: '#/people',
      act: async (h) => {
        await h.click('新增联系人');
        await h.waitFor('记录一段值得长期经营的关系');
        await h.type('.drawer input[placeholder="请输入姓名"]', '陈设计');
        await h.type('.drawer input[placeholder^="用空格"]', '设计, 投资，  设计  客户');
      },
    },
    {
      name: 'row-menu',
      hash: '#/people',
      act: async (h) => {
        await h.click('tbody tr:last-child .people-row__actions .icon-button');
        await h.waitFor('[role=menu]');
      },
    },
    { name: 'detail', hash: `#/people/${people[0].id}` },
    { name: 'detail-introduced', hash: `#/people/${introduced.id}` },
    // The member sees the colleague's contact protected, and asks for it.
    { name: 'detail-protected', hash: `#/people/${colleagues.id}`, as: MEMBER },
    {
      name: 'request-drawer',
      hash: `#/people/${colleagues.id}`,
      as: MEMBER,
      act: async (h) => {
        await h.click('.contact-card__request .button');
        await h.waitFor('提交查看申请');
      },
    },
    { name: 'approvals', hash: '#/approvals' },
    {
      name: 'approve-dialog',
      hash: '#/approvals',
      act: async (h) => {
        await h.click('.approval-cell--actions .button--primary');
        await h.waitFor('确认同意');
      },
    },
  ];
}
