// Resource matching: the page with a selected candidate, and its two drawers.
export async function prepare(ctx) {
  const people = [
    { name: '王建国', company: '华建集团', role: '总工程师', industry: '建筑工程', tags: ['消防', 'EPC', '总包'], relationship: 'strong', notes: '做过三个产业园区的消防改造。' },
    { name: '陈思远', company: '城市设计研究院', role: '所长', industry: '建筑工程', tags: ['消防', '设计'] },
    { name: '李海峰', company: '滨江产业园', role: '招商总监', industry: '产业园区', tags: ['园区', '招商'] },
    { name: '周若溪', company: '星河资本', role: '投资经理', industry: '金融服务', tags: ['绿色债券', '投资'] },
    { name: '赵经理', company: '滨江置业', role: '工程部经理', industry: '城市建设', tags: [] },
  ];
  const ids = [];
  for (const p of people) ids.push((await ctx.business('people.create', { phone: '13800001111', ...p })).id);
  const day = 86_400_000;
  const contacts = [
    [0, '电话沟通消防改造方案', 3],
    [0, '拜访华建集团项目部', 20],
    [2, '园区招商政策交流', 6],
  ];
  for (const [i, content, ago] of contacts) {
    await ctx.business('engagement.record.create', {
      requestId: crypto.randomUUID(),
      personId: ids[i],
      kind: 'contact',
      content,
      occurredAt: new Date(Date.now() - ago * day).toISOString(),
      method: 'phone',
    });
  }
  const base = { status: 'active', region: '上海' };
  await ctx.business('resources.create', {
    ...base,
    type: 'supply',
    title: '绿色债券发行顾问资源',
    description: '可提供绿色债券发行全流程顾问服务。',
    industry: '金融服务',
    region: '北京',
    tags: ['绿色债券'],
  });
  await ctx.business('resources.create', {
    ...base,
    type: 'demand',
    title: '产业园区招商合作伙伴',
    description: '寻找熟悉长三角产业园区招商的合作伙伴。',
    industry: '产业园区',
    status: 'matched',
    tags: ['园区', '招商'],
  });
  await ctx.business('resources.create', {
    ...base,
    type: 'demand',
    title: '滨江园区消防改造总包',
    description: '寻找有消防改造经验的总包单位，明年一季度开工。',
    industry: '建筑工程',
    ownerPersonId: ids[4],
    tags: ['消防', 'EPC'],
  });
  return [
    { name: 'page', hash: '#/resources' },
    {
      // A candidate maintained but never contacted: its step is drawn unconfirmed.
      name: 'page-unconfirmed-step',
      hash: '#/resources',
      act: async (h) => {
        await h.click('.candidate-row:not([aria-pressed="true"])');
        await h.waitFor('.trust-path__step--unverified');
      },
    },
    {
      name: 'create-drawer',
      hash: '#/resources',
      act: async (h) => {
        await h.click('新增资源');
        await h.type('.drawer input[placeholder="请输入一句话资源标题"]', '滨江园区智慧消防平台');
      },
    },
    {
      name: 'introduction-drawer',
      hash: '#/resources',
      act: async (h) => {
        await h.click('发起对接');
        await h.waitFor('创建对接计划');
      },
    },
  ];
}
