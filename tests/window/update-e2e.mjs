// An update from the real window under Xvfb, as a user makes it.
//
//   node tests/window/update-e2e.mjs --dir D --port P --old BIN --new BIN --broken BIN
//        --tools DIR --seal BIN --keychain BIN --teamd BIN --team ID --out DIR
//
// D holds what the build made at configure time: the release key (release.key),
// the test CA (ca.pem) and the origin's certificate (origin.pem, origin.key).
// --old and --new are clients 0.3.1 and 0.4.0 built for https://127.0.0.1:P and
// that CA; --broken is a program that says 0.4.0 and exits at start.
//
// 1. 0.3.1 is installed in a temporary ~/Applications and the origin offers
//    0.4.0 made by scripts/publish-release: the automatic check shows the badge,
//    the dialog the new version and its notes, the download a growing
//    percentage and then "更新包已就绪"; installing with the quick-record dialog
//    open is refused; after closing it the confirmation is accepted, the window
//    quits, 0.4.0 starts, confirms its launch and its dialog reads
//    "当前版本 0.4.0".
// 2. Again with a 0.4.0 that exits at start, after two failed checks (the
//    dialog shows the error): 0.3.1 is put back, reopened, and its dialog says
//    why.
//
// The dialog is photographed in each phase at 1586 × 992 and 1280 × 800 into
// --out as update-<phase>-<size>.png.
//
// The window is driven by a script run with the developer-tools hook; it says
// what it saw on its console, which reaches standard output, also from the
// programs the installer starts (they keep the application's streams).

import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { lines, startTeamd, startXvfb, windowEnv } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const k of ['dir', 'port', 'old', 'new', 'broken', 'tools', 'seal', 'keychain', 'teamd', 'team', 'out']) {
  if (!args[k]) {
    console.error(`update-e2e: --${k} is required`);
    process.exit(2);
  }
}
const TOTAL_TIMEOUT_MS = 480_000;
const SIZES = [
  [1586, 992],
  [1280, 800],
];
const NOTES = ['联系人页面打开更快', '修复提醒时间的显示'];
const ADMIN = { workspaceName: '青杉创业团队', displayName: '林管理', username: 'lin.admin', password: 'Admin-pass-2026' };

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-update-e2e-'));
const out = path.resolve(args.out);
fs.mkdirSync(out, { recursive: true });
const started = Date.now();
const children = [];
const failures = [];

function log(text) {
  console.log(`update-e2e: ${((Date.now() - started) / 1000).toFixed(1)} s ${text}`);
}
function expect(ok, what) {
  if (!ok) failures.push(what);
  log(`${ok ? 'ok' : 'FAILED'} ${what}`);
}

// Every program that runs from the temporary tree (the windows, installers).
function ownPrograms() {
  const pids = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`).startsWith(work)) pids.push(Number(entry));
    } catch {
      /* gone or not ours */
    }
  }
  return pids;
}
function killOwnPrograms() {
  for (const pid of ownPrograms()) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
  }
}
function finish(code, message) {
  if (message) log(message);
  killOwnPrograms();
  for (const c of children.reverse()) {
    try {
      c.kill('SIGTERM');
    } catch {
      /* already gone */
    }
  }
  setTimeout(() => {
    killOwnPrograms();
    fs.rmSync(work, { recursive: true, force: true });
    process.exit(code);
  }, 500);
}
process.on('SIGINT', () => finish(130));
process.on('SIGTERM', () => finish(143));
setTimeout(() => finish(1, `not done within ${TOTAL_TIMEOUT_MS} ms`), TOTAL_TIMEOUT_MS).unref();

function run(cmd, argv, env = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, argv, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let text = '';
    child.stdout.on('data', (d) => (text += d));
    child.stderr.on('data', (d) => (text += d));
    child.once('exit', (code) => (code === 0 ? resolve(text) : reject(new Error(`${cmd} ${argv.join(' ')}: ${code}\n${text}`))));
  });
}

// ---------------------------------------------------------------------------
// Releases and the origin

function publish(name, binary, version, extra = [], env = {}) {
  return run(
    path.join(root, 'scripts', 'publish-release'),
    ['--binary', binary, '--version', version, '--key', path.join(args.dir, 'release.key'), '--out', path.join(work, name),
      '--tools', args.tools, '--seal', args.seal, '--keychain', args.keychain, '--team', args.team, ...extra],
    env,
  ).then(() => path.join(work, name));
}

// Serves one published release; the image at about a sixtieth of its size per
// 100 ms, so that the download shows several percentages. While `failing`,
// the manifest is answered with 503.
const origin = { dir: null, failing: false, manifests: 0 };
function startOrigin() {
  const server = https.createServer(
    { key: fs.readFileSync(path.join(args.dir, 'origin.key')), cert: fs.readFileSync(path.join(args.dir, 'origin.pem')) },
    (req, res) => {
      const url = new URL(req.url, 'https://127.0.0.1');
      if (url.pathname === '/release.json') {
        origin.manifests += 1;
        if (origin.failing) {
          res.writeHead(503).end('unavailable');
          return;
        }
      }
      const file = path.join(origin.dir ?? '/nonexistent', path.normalize(url.pathname));
      if (!origin.dir || !file.startsWith(origin.dir + path.sep) || !fs.existsSync(file)) {
        res.writeHead(404).end();
        return;
      }
      const body = fs.readFileSync(file);
      res.writeHead(200, { 'Content-Length': body.length, 'Content-Type': 'application/octet-stream' });
      if (!url.pathname.startsWith('/downloads/')) {
        res.end(body);
        return;
      }
      const step = Math.max(1, Math.ceil(body.length / 60));
      let at = 0;
      const timer = setInterval(() => {
        const end = Math.min(body.length, at + step);
        res.write(body.subarray(at, end));
        at = end;
        if (at >= body.length) {
          clearInterval(timer);
          res.end();
        }
      }, 100);
      res.on('close', () => clearInterval(timer));
    },
  );
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(Number(args.port), '127.0.0.1', () => resolve(server));
  });
}

// ---------------------------------------------------------------------------
// The team service, its first workspace

/** The team service with its administrator bootstrapped; resolves to its base URL. */
async function startService() {
  const base = await startTeamd(args.teamd, work, children);
  const res = await fetch(`${base}/api/v1/setup/bootstrap`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(ADMIN),
  });
  if (!res.ok) throw new Error(`bootstrap answered ${res.status}`);
  return base;
}

// ---------------------------------------------------------------------------
// The page script: one for every window of a scenario, told by `step` what to
// do ("before": the installed 0.3.1 updates; "after": the program that runs
// after the install). It reports on the console with the prefix CORVANE_UPDATE.

function pageScript(scenario, step) {
  return String.raw`(() => {
if (window.top !== window) return;
const SCENARIO = ${JSON.stringify(scenario)};
const STEP = ${JSON.stringify(step)};
const CRED = ${JSON.stringify({ username: ADMIN.username, password: ADMIN.password, remember: false })};
const say = (text) => console.log('CORVANE_UPDATE ' + text);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(pred, ms = 20000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try { const v = pred(); if (v) return v; } catch (e) { /* not yet */ }
    await sleep(50);
  }
  return null;
}
async function need(pred, what, ms) {
  const v = await until(pred, ms);
  if (!v) throw new Error('not seen: ' + what);
  return v;
}
const updateDialog = () => document.querySelector('.update-dialog');
const buttonIn = (root, text) => Array.from((root || document).querySelectorAll('button')).find((b) => (b.textContent || '').trim() === text || b.getAttribute('aria-label') === text);
const text = (el) => (el ? el.textContent.trim() : '');
const phaseText = () => text(updateDialog() && updateDialog().querySelector('.update-dialog__phase'));
const alertLine = () => text(updateDialog() && updateDialog().querySelector('[role=alert]'));
// A picture at both sizes: the harness photographs, makes the window small,
// photographs again and restores it; the page waits until it is back.
async function shot(name) {
  const width = window.innerWidth;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await sleep(400);
  say('shot ' + name);
  await until(() => window.innerWidth < width, 8000);
  await until(() => window.innerWidth === width, 15000);
  await sleep(300);
}
async function signedIn() {
  await need(() => window.corvane, 'the bridge', 20000);
  const auth = await window.corvane.GetAuthState();
  if (!auth.authenticated) {
    await window.corvane.LoginIdentity(CRED);
    location.reload();
    return false;
  }
  await need(() => document.querySelector('nav'), 'the frame', 20000);
  return true;
}
async function openFromMenu() {
  (await need(() => buttonIn(document, '当前用户菜单'), 'the user menu')).click();
  const item = await need(() => Array.from(document.querySelectorAll('[role=menuitem]')).find((m) => text(m) === '软件更新'), 'the update menu item');
  item.click();
  return need(updateDialog, 'the update dialog');
}
async function downloadAndWait() {
  (await need(() => buttonIn(updateDialog(), '下载更新'), 'the download button')).click();
  const seen = [];
  let pictured = SCENARIO !== 'installed';
  const end = Date.now() + 60000;
  while (Date.now() < end) {
    const t = phaseText();
    if (t.startsWith('正在下载') && seen[seen.length - 1] !== t) seen.push(t);
    if (!pictured && /正在下载 [1-9]/.test(t)) {
      pictured = true;
      await shot('downloading');
      continue;
    }
    if (t === '更新包已就绪') break;
    await sleep(50);
  }
  say('progress ' + JSON.stringify(seen) + ' then ' + phaseText());
}
async function confirmInstall() {
  const button = await need(() => buttonIn(updateDialog(), '安装并重启'), 'the install button');
  if (SCENARIO === 'installed') {
    // Declined first (at the default size): nothing changes.
    say('confirm-next decline');
    await sleep(300);
    button.click();
    await sleep(300);
    say('declined ' + phaseText() + ' | ' + (alertLine() || 'no alert'));
    // Then accepted, at the small size.
    const width = window.innerWidth;
    say('make-small');
    await need(() => window.innerWidth < width, 'the small window', 8000);
    await sleep(600);
  }
  say('confirm-next accept');
  await sleep(300);
  button.click();
}
async function before() {
  if (SCENARIO === 'installed') {
    const badge = await need(() => document.querySelector('.update-badge'), 'the badge "发现新版本"', 30000);
    say('badge ' + text(badge));
    badge.click();
  } else {
    // The origin fails: the automatic check and the one of the dialog opened
    // from the menu (or the automatic one still running) end in an error.
    await openFromMenu();
    await need(() => phaseText() === '更新未完成，可重试' && alertLine(), 'the failed check', 30000);
    say('badge ' + (document.querySelector('.update-badge') ? 'shown' : 'none'));
    say('error ' + phaseText() + ' | ' + alertLine());
    await shot('error');
    (await need(() => buttonIn(updateDialog(), '检查更新'), 'the check button')).click();
  }
  const heading = await need(() => { const h = updateDialog() && updateDialog().querySelector('.update-dialog__heading'); return h && text(h).startsWith('发现新版本') && phaseText() === '有新版本可供下载' && h; }, 'the new version');
  const notes = Array.from(updateDialog().querySelectorAll('.update-dialog__notes p')).map(text);
  say('dialog ' + text(heading) + ' | ' + text(updateDialog().querySelector('.update-dialog__version')) + ' | ' + JSON.stringify(notes));
  if (SCENARIO === 'installed') await shot('available');
  await downloadAndWait();
  if (SCENARIO === 'installed') {
    await shot('ready');
    // The quick-record dialog, asked for as the screens ask for it, opens above.
    window.dispatchEvent(new CustomEvent('corvane:quick-record', { detail: null }));
    const record = await need(() => Array.from(document.querySelectorAll('[role=dialog]')).find((d) => d !== updateDialog() && !d.closest('.update-dialog') && d.textContent.includes('快速记录')), 'the quick-record dialog');
    buttonIn(updateDialog(), '安装并重启').click();
    await need(() => alertLine(), 'the refusal');
    say('refused ' + alertLine());
    await shot('open-form');
    (await need(() => buttonIn(record, '关闭'), 'the quick record close button')).click();
    await need(() => !record.isConnected, 'the quick record closed');
  }
  await confirmInstall();
}
async function after() {
  if (SCENARIO === 'installed') {
    await openFromMenu();
    await need(() => phaseText() === '已是最新版本', 'up to date', 30000);
    say('after ' + text(updateDialog().querySelector('.update-dialog__version')) + ' | ' + phaseText());
    await shot('current');
  } else {
    // The restored version opens the dialog by itself and says why it is back.
    await need(() => updateDialog() && alertLine(), 'the restored version telling why', 30000);
    await until(() => phaseText() === '有新版本可供下载', 15000);
    say('after ' + text(updateDialog().querySelector('.update-dialog__version')) + ' | ' + alertLine());
    await shot('restored');
  }
  say('done');
}
async function main() {
  if (!(await signedIn())) return;
  await sleep(300);
  if (STEP === 'before') await before();
  else await after();
}
main().catch((e) => say('error-in-page ' + ((e && e.message) || e)));
})();
`;
}

// ---------------------------------------------------------------------------
// One scenario: a fresh home with 0.3.1 installed, the window, the update.

async function scenario(name, display, base, installedRelease) {
  const home = path.join(work, name, 'home');
  const tmp = path.join(work, name, 'tmp');
  fs.mkdirSync(path.join(home, 'Applications'), { recursive: true });
  fs.mkdirSync(tmp, { recursive: true });
  const runtime = path.join(work, name, 'runtime');
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
  execFileSync('cp', ['-a', path.join(installedRelease, 'Corvane.app'), path.join(home, 'Applications', 'Corvane.app')]);
  const app = path.join(home, 'Applications', 'Corvane.app');
  const script = path.join(work, name, 'drive.js');
  fs.writeFileSync(script, pageScript(name, 'before'));

  const env = windowEnv({ display, home, runtime, base, script, extra: { TMPDIR: tmp } });

  const said = {};
  const winLog = fs.createWriteStream(path.join(out, `window-${name}.log`));
  const win = spawn(path.join(app, 'Contents', 'MacOS', 'Corvane'), [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let firstExited = false;
  win.once('exit', () => {
    firstExited = true;
  });
  const x = { env: { ...process.env, DISPLAY: display } };
  const windowIds = () =>
    execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Corvane$'], x).toString().trim().split('\n').filter(Boolean);
  const snap = (file, [w, h]) =>
    execFileSync('import', ['-window', 'root', '-crop', `${w}x${h}+0+0`, '+repage', path.join(out, `${file}-${w}x${h}.png`)], x);
  // The window's question is a small window of its own, answered from the keyboard.
  const questionWindows = () =>
    windowIds().filter((id) => {
      const m = execFileSync('xdotool', ['getwindowgeometry', id], x).toString().match(/Geometry: (\d+)x(\d+)/);
      return m && Number(m[1]) < 1000;
    });
  const answerQuestion = async (key) => {
    let small = [];
    await waitUntil(() => (small = questionWindows()).length > 0, 15_000);
    if (small.length !== 1) throw new Error(`expected one question window, found ${small.length}`);
    execFileSync('xdotool', ['windowfocus', small[0]], x);
    await new Promise((r) => setTimeout(r, 300));
    execFileSync('xdotool', ['key', key], x);
  };
  const photograph = async (phase) => {
    const [[w, h], [sw, sh]] = SIZES;
    execFileSync('import', ['-window', 'root', '-crop', `${w}x${h}+0+0`, '+repage', path.join(out, `update-${phase}-${w}x${h}.png`)], x);
    for (const id of windowIds()) execFileSync('xdotool', ['windowsize', id, String(sw), String(sh)], x);
    await new Promise((r) => setTimeout(r, 900));
    execFileSync('import', ['-window', 'root', '-crop', `${sw}x${sh}+0+0`, '+repage', path.join(out, `update-${phase}-${sw}x${sh}.png`)], x);
    for (const id of windowIds()) execFileSync('xdotool', ['windowsize', id, String(w), String(h)], x);
  };
  const queue = [];
  let busy = false;
  const onLine = async (line) => {
    winLog.write(`${line}\n`);
    const m = line.match(/CORVANE_UPDATE (\S+) ?(.*)$/);
    if (!m) return;
    queue.push([m[1], m[2]]);
    if (busy) return;
    busy = true;
    while (queue.length) {
      const [what, arg] = queue.shift();
      log(`${name}: ${what} ${arg}`);
      try {
        if (what === 'shot') {
          if (name === 'rolled-back' && arg === 'error') origin.failing = false;
          await photograph(arg);
        } else if (what === 'make-small') {
          for (const id of windowIds()) execFileSync('xdotool', ['windowsize', id, String(SIZES[1][0]), String(SIZES[1][1])], x);
        } else if (what === 'confirm-next') {
          const accept = arg === 'accept';
          // After an accepted install, the programs that start run the page's "after" step.
          if (accept) fs.writeFileSync(script, pageScript(name, 'after'));
          await waitUntil(() => questionWindows().length > 0, 15_000);
          await new Promise((r) => setTimeout(r, 500));
          if (name === 'installed') snap('update-confirmation', SIZES[accept ? 1 : 0]);
          await answerQuestion(accept ? 'Return' : 'Escape');
        }
      } catch (e) {
        failures.push(`${name}: ${what}: ${e.message}`);
      }
      said[what] = arg;
    }
    busy = false;
  };
  lines(win.stdout, onLine);
  lines(win.stderr, onLine);

  await waitUntil(() => 'done' in said || 'error-in-page' in said, 240_000);
  if (said['error-in-page']) failures.push(`${name}: page: ${said['error-in-page']}`);
  return { said, app, home, firstExited };
}

function installedVersion(app) {
  try {
    return execFileSync(path.join(app, 'Contents', 'MacOS', 'Corvane'), ['--version']).toString().trim();
  } catch (e) {
    return `unreadable (${e.message})`;
  }
}

function previousDirs(home) {
  const apps = path.join(home, 'Applications');
  return fs.readdirSync(apps).filter((e) => e.startsWith('.corvane-previous-')).map((e) => path.join(apps, e));
}

async function waitUntil(pred, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (pred()) return true;
    await new Promise((r) => setTimeout(r, 200));
  }
  return pred();
}

async function main() {
  const exitAtStart = path.join(work, 'exit-at-start');
  fs.writeFileSync(exitAtStart, 'exit-at-start');
  const notes = path.join(work, 'notes.txt');
  fs.writeFileSync(notes, `${NOTES.join('\n')}\n`);
  const [old, fresh, broken] = await Promise.all([
    publish('release-0.3.1', args.old, '0.3.1'),
    publish('release-0.4.0', args.new, '0.4.0', ['--notes', notes]),
    publish('release-0.4.0-broken', args.broken, '0.4.0', ['--notes', notes, '--resource', `${exitAtStart}=Resources/test-mode`], {
      CORVANE_FAKE_APP_VERSION: '0.4.0',
    }),
  ]);
  log('published 0.3.1, 0.4.0 and a 0.4.0 that exits at start');
  const server = await startOrigin();
  children.push({ kill: () => server.close() });
  const base = await startService();
  const display = await startXvfb(children);

  // 1. The update goes through.
  origin.dir = fresh;
  const a = await scenario('installed', display, base, old);
  expect(a.said.badge === '发现新版本', `the automatic check shows the badge (${a.said.badge})`);
  expect(
    a.said.dialog === `发现新版本 0.4.0 | 当前版本 0.3.1 | ${JSON.stringify(NOTES)}`,
    `the dialog shows the new version and its notes (${a.said.dialog})`,
  );
  const percents = (a.said.progress?.match(/正在下载 (\d+)%/g) ?? []).map((t) => Number(t.match(/\d+/)[0]));
  expect(
    percents.filter((p) => p > 0).length >= 2 && percents.every((p, i) => i === 0 || p >= percents[i - 1]) && a.said.progress?.endsWith('then 更新包已就绪'),
    `the download shows a growing percentage, then the release is ready (${a.said.progress})`,
  );
  expect(a.said.refused === '请先保存或关闭正在编辑的表单，再安装更新', `installing with the quick record open is refused (${a.said.refused})`);
  expect(a.said.declined === '更新包已就绪 | no alert', `declining the question changes nothing (${a.said.declined})`);
  expect(a.firstExited || (await waitUntil(() => a.firstExited, 5000)), 'the window quit for the install');
  expect(a.said.after === '当前版本 0.4.0 | 已是最新版本', `0.4.0 runs and is up to date (${a.said.after})`);
  // The installer removes its journal once the new version confirmed its start.
  const confirmed = await waitUntil(() => !fs.existsSync(path.join(a.home, 'Applications', '.corvane-update-journal')), 20_000);
  expect(confirmed, '0.4.0 confirmed its launch');
  expect(installedVersion(a.app) === '0.4.0', `0.4.0 is installed (${installedVersion(a.app)})`);
  const kept = previousDirs(a.home).map((d) => installedVersion(path.join(d, 'Corvane.app')));
  expect(kept.includes('0.3.1'), `0.3.1 is kept beside it (${kept})`);
  killOwnPrograms();

  // 2. The new version exits at start: the old one is back and says why.
  origin.dir = broken;
  origin.failing = true;
  const b = await scenario('rolled-back', display, base, old);
  expect(b.said.badge === 'none', 'no badge after a failed automatic check');
  expect(b.said.error?.startsWith('更新未完成，可重试 | '), `the dialog shows the failed check (${b.said.error})`);
  expect(b.said.dialog?.startsWith('发现新版本 0.4.0 | 当前版本 0.3.1'), `checking again offers 0.4.0 (${b.said.dialog})`);
  expect(
    b.said.after === '当前版本 0.3.1 | 更新失败，已恢复原版本：新程序提前退出：exit status 3',
    `0.3.1 is back and says why (${b.said.after})`,
  );
  expect(installedVersion(b.app) === '0.3.1', `0.3.1 is installed again (${installedVersion(b.app)})`);
  const failed = previousDirs(b.home).filter((d) => fs.existsSync(path.join(d, 'failed.app')));
  expect(failed.length === 1, 'the version that failed is kept as failed.app');

  log(`pictures in ${out}`);
  finish(failures.length ? 1 : 0, failures.length ? `failed:\n  ${failures.join('\n  ')}` : 'passed');
}

main().catch((e) => finish(1, e.stack || String(e)));
