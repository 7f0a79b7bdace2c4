// The software update dialog in Chromium, with a client built for a release
// origin on 127.0.0.1 (the window update test's client 0.3.1 and its test
// certificate): a failed check and an offered release, each checked by axe.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { ADMIN, bootstrap, buildDir, expectAccessible, flow, openSignedIn, openUserMenu, scratchDir, stack } from '../lib/harness.mjs';

const dir = path.join(buildDir(), 'tests', 'window', 'update-e2e');
const client = path.join(dir, 'corvane-0.3.1');
const seal = path.join(buildDir(), 'tools', 'update', 'bin', 'corvane-seal');
const cache = fs.existsSync(path.join(buildDir(), 'CMakeCache.txt'))
  ? fs.readFileSync(path.join(buildDir(), 'CMakeCache.txt'), 'utf8')
  : '';
const port = Number(cache.match(/^CORVANE_UPDATE_E2E_PORT:STRING=(\d+)$/m)?.[1] ?? 0);

// Answers /release.json with 503 until `offer` is set, then with a manifest
// of 0.4.0 (its image is never fetched here).
async function startOrigin(t) {
  const work = scratchDir('origin');
  fs.writeFileSync(path.join(work, 'notes.txt'), '联系人页面打开更快\n修复提醒时间的显示\n');
  const sha = 'ab'.repeat(32);
  execFileSync(seal, ['release', '0.4.0', `/downloads/corvane-0.4.0-darwin-universal-${sha.slice(0, 12)}.dmg`, sha, '1000',
    path.join(work, 'notes.txt'), path.join(work, 'release.json')]);
  const manifest = fs.readFileSync(path.join(work, 'release.json'));
  const state = { offer: false, requests: 0 };
  const server = https.createServer(
    { key: fs.readFileSync(path.join(dir, 'origin.key')), cert: fs.readFileSync(path.join(dir, 'origin.pem')) },
    (req, res) => {
      if (req.url !== '/release.json') return res.writeHead(404).end();
      state.requests += 1;
      if (!state.offer) return res.writeHead(503).end('unavailable');
      res.writeHead(200, { 'Content-Type': 'application/json' }).end(manifest);
    },
  );
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  t.after(() => new Promise((resolve) => server.close(resolve)));
  return state;
}

flow('the software update dialog shows a failed check and an offered release, both accessible', async (t) => {
  if (!port || !fs.existsSync(client) || !fs.existsSync(seal)) {
    t.skip('the window update test clients are not built');
    return;
  }
  const origin = await startOrigin(t);
  const { page, client: shell } = await stack(t, {
    setup: (base) => bootstrap(base),
    client: (url) => ({ apiUrl: url, binary: client }),
  });
  await openSignedIn(page, shell, ADMIN);
  // Automatic checks are off in the tests' configuration.
  assert.equal(origin.requests, 0);

  const menu = await openUserMenu(page);
  await menu.getByRole('menuitem', { name: '软件更新' }).click();
  const dialog = page.getByRole('dialog', { name: '软件更新' });
  await dialog.getByRole('status').getByText('更新未完成，可重试').waitFor();
  await dialog.getByRole('alert').waitFor();
  assert.equal(origin.requests, 1);
  await expectAccessible(page, 'the update dialog after a failed check');

  origin.offer = true;
  await dialog.getByRole('button', { name: '检查更新' }).click();
  await dialog.getByRole('heading', { name: '发现新版本 0.4.0' }).waitFor();
  await dialog.getByText('修复提醒时间的显示').waitFor();
  assert.equal(await dialog.getByRole('alert').count(), 0);
  await dialog.getByRole('button', { name: '下载更新' }).waitFor();
  await expectAccessible(page, 'the update dialog offering a release');

  await dialog.getByRole('button', { name: '稍后' }).click();
  await page.getByRole('button', { name: '发现新版本' }).waitFor();
});
