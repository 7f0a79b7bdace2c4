// The relationship network: the administrator's own contacts, the team's
// member groups, the inspector of a linked contact and the relationship
// editor.
export async function prepare(ctx) {
  const member = async (displayName, username) => {
    const password = 'Window-pass-2026';
    await ctx.api('POST', '/api/v1/team/members', { displayName, username, password, role: 'member', mustChangePassword: false });
    const session = await ctx.api('POST', '/api/v1/auth/login', { username, password });
    return session.token;
  };
  const zhao = await member('赵一帆', 'zhao.window');
  const qian = await member('钱思远', 'qian.window');

  const person = (input, token) => ctx.business('people.create', input, token);
  const zhou = await person({ name: '周明远', company: '远山资本', role: '合伙人', phone: '13800002222' });
  await person({ name: '陈思琪', company: '星河传媒', role: '市场总监', introducerPersonId: zhou.id });
  const he = await person({ name: '何嘉宁', company: '北辰医疗', role: '副总裁', introducerPersonId: zhou.id });
  await person({ name: '王小雨', company: '', role: '' });
  await person({ name: '刘晓峰', company: '云杉资本', role: '投资经理' });
  const li = await person({ name: '李浩', company: '青禾科技', role: '创始人' }, zhao);
  await person({ name: '吴桐', company: '青禾科技', role: '产品负责人', introducerPersonId: li.id }, zhao);
  await person({ name: '马骏', company: '立信咨询', role: '顾问', introducerPersonId: zhou.id }, qian);
  await person({ name: '孙立', company: '立信咨询', role: '合伙人', introducerPersonId: he.id }, qian);
  await ctx.business('network.personal.update', {
    personId: zhou.id,
    exists: false,
    strength: 'close',
    source: '工作认识',
    introducerId: '',
    metOn: '',
    privateNote: '',
  }, zhao);

  return [
    { name: 'mine', hash: '#/' },
    {
      name: 'team',
      hash: '#/',
      act: async (h) => {
        await h.click('团队人脉');
        await h.waitFor('团队关系网络');
      },
    },
    {
      name: 'inspector',
      hash: '#/',
      act: async (h) => {
        await h.click('团队人脉');
        await h.click('何嘉宁');
        await h.waitFor('选中关系路径');
      },
    },
    {
      name: 'editor',
      hash: '#/',
      act: async (h) => {
        await h.click('我也认识此人');
        await h.waitFor('紧密');
        await h.click('熟悉');
        await h.type('textarea', '在行业峰会上由老同事引荐认识');
      },
    },
  ];
}
