// The frame itself: the start screen after sign-in, and the user menu.
export async function prepare() {
  return [
    { name: 'start', hash: '#/' },
    {
      name: 'user-menu',
      hash: '#/',
      act: async (h) => {
        await h.click('当前用户菜单');
      },
    },
  ];
}
