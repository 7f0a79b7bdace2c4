// The project workspace, its archived list, a project's detail page and the
// four project drawers, over a small team's real projects.
export async function prepare(ctx) {
  const org = async (name, organizationType, region, relationshipStatus) =>
    (await ctx.business('organizations.create', { name, organizationType, industry: '', region, relationshipStatus, tags: [], notes: '' })).id;
  const hospital = await org('华东医疗集团', '医院', '上海', 'key');
  const park = await org('临港智造园区', '产业园区', '上海', 'close');
  await org('星河资本', '投资机构', '杭州', 'stable');

  // A path for the core relationship: 我 → 周若溪 → 陈启明, where a
  // colleague keeps 陈启明 and 周若溪 introduced him.
  const connector = await ctx.business('people.create', { name: '周若溪', company: '星河资本', role: '投资经理', phone: '13900001111', tags: ['医疗'] });
  const colleague = { displayName: '赵成员', username: 'zhao.member', password: 'Member-pass-3', role: 'member', mustChangePassword: false };
  const colleagueToken = (await ctx.member(colleague)).token;
  const candidate = await ctx.business('people.create', {
    name: '陈启明', company: '华东医疗集团', role: '信息中心主任', phone: '13900002222', tags: ['医疗', '数字化'],
    industry: '医疗', relationship: 'strong', introducerPersonId: connector.id,
  }, colleagueToken);
  await ctx.business('network.personal.update', { personId: connector.id, strength: 'familiar' });
  const resources = await ctx.business('resources.create', {
    type: 'demand', title: '智慧病房信息化改造', description: '三个病区的护理呼叫与床旁信息系统', industry: '医疗', region: '上海', tags: ['医疗', '数字化'],
  });
  const resourceId = resources.selectedResourceId;
  await ctx.business('resources.introduction', {
    resourceId, candidatePersonId: candidate.id, contactMethod: 'wechat', purpose: '方案交流', title: '请周若溪引荐陈启明',
    scheduledAt: '2030-01-01T02:00:00Z',
  });

  const day = (offset, hour) => {
    const d = new Date();
    d.setDate(d.getDate() + offset);
    d.setHours(hour, 0, 0, 0);
    return d.toISOString();
  };
  const create = async (input) =>
    (await ctx.business('projects.create', {
      organizationId: '', sourceResourceId: '', ownerPersonId: '', stage: 'lead', status: 'active',
      nextActionTitle: '', nextActionAt: '', nextActionOwnerName: '我', notes: '', ...input,
    })).selectedProjectId;

  const main = await create({
    name: '智慧病房改造', organizationId: hospital, sourceResourceId: resourceId, stage: 'proposal', status: 'follow_up',
    nextActionTitle: '提交分期报价单', nextActionAt: day(2, 15), notes: '院方希望二季度启动，预算分两期审批。',
  });
  await ctx.business('projects.update', {
    projectId: main, name: '智慧病房改造', organizationId: hospital, sourceResourceId: resourceId, ownerPersonId: '',
    goal: '三个病区完成护理呼叫与床旁信息系统改造', stage: 'proposal', status: 'follow_up', nextActionTitle: '提交分期报价单',
    nextActionAt: day(2, 15), nextActionOwnerName: '我', notes: '院方希望二季度启动，预算分两期审批。',
  });
  await ctx.business('projects.progress', {
    projectId: main, channel: 'meeting', occurredAt: day(-1, 10), actorName: '我', title: '完成方案交流',
    summary: '信息中心认可分期实施，要求补充运维方案。', stage: 'proposal', status: 'follow_up', scheduleNext: true,
    nextActionTitle: '提交分期报价单', nextActionAt: day(2, 15), nextActionOwnerName: '我',
  });
  await create({ name: '园区能源监测平台', organizationId: park, stage: 'negotiation', status: 'risk', nextActionTitle: '确认接口清单', nextActionAt: day(-2, 9) });
  await create({ name: '产线视觉质检试点', organizationId: park, stage: 'evaluation', status: 'active', nextActionTitle: '安排现场勘察', nextActionAt: day(0, 16) });
  await create({ name: '医院后勤外包咨询', organizationId: hospital, stage: 'delivery', status: 'delivery', nextActionTitle: '交付周报', nextActionAt: day(5, 10) });
  await create({ name: '创投年会合作', stage: 'lead', status: 'active' });

  const closed = await create({ name: '门诊自助机升级', organizationId: hospital, stage: 'won', status: 'completed' });
  await ctx.business('projects.archive', {
    projectId: closed, conclusion: 'completed', reason: '设备已全部上线并通过验收', finalResult: '上线 24 台自助机，排队时间缩短 40%',
    closedAt: day(-6, 12), ownerName: '我',
  });
  const paused = await create({ name: '园区充电桩共建', organizationId: park, stage: 'negotiation', status: 'active' });
  await ctx.business('projects.archive', {
    projectId: paused, conclusion: 'paused', reason: '园区电力扩容延后到明年', finalResult: '', closedAt: day(-20, 12), ownerName: '我',
  });

  return [
    { name: 'workspace', hash: '#/projects' },
    { name: 'archived', hash: `#/projects?scope=archived&selected=${closed}` },
    { name: 'detail', hash: `#/projects/${main}` },
    { name: 'create-drawer', hash: '#/projects', act: async (h) => { await h.click('新增项目'); await h.waitFor('保存项目'); } },
    { name: 'edit-drawer', hash: `#/projects/${main}`, act: async (h) => { await h.click('编辑项目'); await h.waitFor('保存修改'); } },
    { name: 'progress-drawer', hash: `#/projects/${main}`, act: async (h) => { await h.click('记录进展'); await h.waitFor('保存进展'); } },
    { name: 'archive-drawer', hash: `#/projects/${main}`, act: async (h) => { await h.click('关闭项目'); await h.waitFor('确认关闭并归档'); } },
  ];
}
