// The top bar's search finds people the service holds and opens them.
import assert from 'node:assert/strict';
import { ADMIN, bootstrap, createPerson, flow, frame, signInThroughForm, stack } from '../lib/harness.mjs';

const PEOPLE = [
  { name: '周若溪', company: '星河资本', role: '投资经理', tags: ['投资'] },
  { name: '王志远', company: '远山科技', role: '', tags: [] },
  { name: '李星河', company: '', role: '独立顾问', tags: [] },
];

flow('search finds a person by company and opens "#/people/{id}"', async (t) => {
  const { page, client, prepared: people } = await stack(t, {
    setup: async (base) => {
      const token = await bootstrap(base);
      const out = [];
      for (const p of PEOPLE) out.push(await createPerson(base, token, p));
      return out;
    },
  });
  await page.goto(client.url);
  await signInThroughForm(page, ADMIN.username, ADMIN.password);
  await frame(page).waitFor();

  const box = page.getByRole('searchbox', { name: '搜索人、公司、资源或项目' });
  const results = page.getByRole('list', { name: '搜索结果' });

  // "星河" matches one person by company and another by name, in the
  // service's order; "远山" only the second person.
  await box.fill('星河');
  await results.waitFor();
  assert.equal(await results.getByRole('button').count(), 2);
  await results.getByRole('button', { name: /周若溪/ }).waitFor();
  await results.getByRole('button', { name: /李星河/ }).waitFor();

  await box.fill('无此人');
  await page.getByText('没有找到匹配的人物或组织').waitFor();

  await box.fill('远山');
  await results.getByRole('button', { name: /王志远/ }).click();
  const wang = people.find((p) => p.name === '王志远');
  assert.ok(wang?.id, 'the service answered the created person with an id');
  await page.waitForFunction((id) => window.location.hash === `#/people/${id}`, wang.id);
  assert.equal(await box.inputValue(), '');
});
