// The organizations list with its overview, the create drawer, and one
// organization's page with contacts, activity and open tasks.
const ORGS = [
  { name: '北辰工程设计集团', organizationType: '设计单位', industry: '工程设计', region: '上海', relationshipStatus: 'key', tags: ['设计总包', '长期合作', '华东'] },
  { name: '青禾城市建设', organizationType: '建设单位', industry: '城市建设', region: '杭州', relationshipStatus: 'close', tags: ['城市更新'] },
  { name: '远景消防工程', organizationType: '合作单位', industry: '消防工程', region: '苏州', relationshipStatus: 'stable', tags: [] },
  { name: '华东建筑行业协会', organizationType: '行业协会', industry: '建筑工程', region: '南京', relationshipStatus: 'general', tags: ['行业活动'] },
  { name: '明德投资集团', organizationType: '投资集团', industry: '其他行业', region: '北京', relationshipStatus: 'inactive', tags: [] },
  { name: '立信工程咨询', organizationType: '专业机构', industry: '专业服务', region: '上海', relationshipStatus: 'stable', tags: ['造价'] },
  { name: '安澜建设', organizationType: '建设单位', industry: '建筑工程', region: '合肥', relationshipStatus: 'stable', tags: [] },
];

const PEOPLE = [
  ['周一鸣', '北辰工程设计集团', '总建筑师', 'strong'],
  ['陈思琪', '北辰工程设计集团', '商务总监', 'normal'],
  ['王立诚', '北辰工程设计集团', '项目经理', 'normal'],
  ['李星河', '青禾城市建设', '副总经理', 'strong'],
  ['赵子涵', '远景消防工程', '技术负责人', 'normal'],
  ['孙雅婷', '华东建筑行业协会', '秘书长', 'normal'],
];

function daysAgo(days, hour = 10) {
  const d = new Date();
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - days, hour, 30).toISOString();
}

export async function prepare(ctx) {
  const orgs = [];
  for (const o of ORGS) {
    orgs.push(await ctx.business('organizations.create', { ...o, notes: o.relationshipStatus === 'key' ? '设计总包合作伙伴，决策链：总建筑师 → 商务总监 → 董事会。' : '' }));
  }
  const people = [];
  for (const [name, company, role, relationship] of PEOPLE) {
    people.push(await ctx.business('people.create', { name, company, role, relationship, tags: [] }));
  }
  const contacts = [
    [0, 1, '电话沟通设计进度', 'phone'],
    [1, 4, '拜访商务团队', 'visit'],
    [2, 12, '项目例会', 'meeting'],
    [3, 30, '微信确认招标时间', 'wechat'],
  ];
  for (const [i, days, content, method] of contacts) {
    await ctx.business('engagement.record.create', {
      requestId: crypto.randomUUID(),
      personId: people[i].id,
      kind: 'contact',
      content,
      occurredAt: daysAgo(days),
      method,
    });
  }
  const due = (days) => new Date(Date.now() + days * 86400_000).toISOString();
  await ctx.business('followups.create', { personId: people[0].id, title: '确认二期方案评审时间', dueAt: due(2), ownerName: '', planNotes: '' });
  await ctx.business('followups.create', { personId: people[1].id, title: '发送合作框架协议', dueAt: due(6), ownerName: '', planNotes: '' });

  return [
    { name: 'list', hash: '#/organizations' },
    {
      name: 'create-drawer',
      hash: '#/organizations',
      act: async (h) => {
        await h.click('新增组织');
        await h.waitFor('保存组织');
      },
    },
    { name: 'detail', hash: `#/organizations/${orgs[0].id}` },
  ];
}
