// The team page with its accounts, the row menu of the last row (near the
// window's bottom) and the member dialog.
const MEMBERS = [
  ['周一鸣', 'zhou.yiming', 'admin'],
  ['陈思琪', 'chen.siqi', 'member'],
  ['王立诚', 'wang.licheng', 'member'],
  ['李星河', 'li.xinghe', 'member'],
  ['赵子涵', 'zhao.zihan', 'member'],
  ['孙雅婷', 'sun.yating', 'member'],
];

export async function prepare(ctx) {
  const ids = [];
  for (const [displayName, username, role] of MEMBERS) {
    const m = await ctx.api('POST', '/api/v1/team/members', {
      displayName,
      username,
      password: 'Member-pass-1',
      role,
      mustChangePassword: false,
    });
    ids.push(m.userId);
  }
  // Two have signed in; one account is disabled.
  await ctx.api('POST', '/api/v1/auth/login', { username: 'zhou.yiming', password: 'Member-pass-1' });
  await ctx.api('POST', '/api/v1/auth/login', { username: 'chen.siqi', password: 'Member-pass-1' });
  await ctx.api('PATCH', '/api/v1/team/members/status', { memberId: ids[4], status: 'disabled' });

  return [
    { name: 'page', hash: '#/team' },
    {
      name: 'row-menu',
      hash: '#/team',
      act: async (h) => {
        // Scrolled first: a scroll after opening closes a floating menu.
        (await h.find('管理 孙雅婷')).scrollIntoView({ block: 'end' });
        await h.sleep(300);
        await h.click('管理 孙雅婷');
        await h.waitFor('重置密码');
      },
    },
    {
      name: 'member-dialog',
      hash: '#/team',
      act: async (h) => {
        (await h.find('管理 陈思琪')).scrollIntoView({ block: 'nearest' });
        await h.sleep(300);
        await h.click('管理 陈思琪');
        await h.click('重置密码');
        await h.waitFor('确认重置');
      },
    },
  ];
}
