// Screenshots of the screens in the real desktop window under Xvfb, at the
// window's default size (1586 × 992) and at its minimum (1280 × 800).
//
//   node tests/window/shots.mjs BUILD_DIR OUT_DIR [NAME_FILTER]
//
// Every module under tests/window/shots/ exports `prepare(ctx)`: it fills the
// team service through its HTTP interface and returns the pictures it wants,
// each `{ name, hash, act }`: the window opens `hash` on a fresh page load,
// waits until nothing on it is busy, runs `act(h)` in the page when given
// (open a drawer, a menu, a dialog), waits again and is photographed.
// `act` is a plain function whose source is copied into the page, so it may
// use only its argument `h` (see PAGE_HELPERS) and the page's globals.
//
// The window signs in as the administrator of a fresh service through the
// bound operations (no keyring involved) and is driven by a script run with
// the developer-tools hook; it reports each moment to photograph on its
// console, which that hook writes to standard output.
//
// Exit status 0 when every picture was taken; pictures land in OUT_DIR as
// <name>-1586x992.png and <name>-1280x800.png.

import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { lines, startTeamd, startXvfb, windowEnv } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [buildArg, outArg, filter] = process.argv.slice(2);
if (!buildArg || !outArg) {
  console.error('usage: shots.mjs BUILD_DIR OUT_DIR [NAME_FILTER]');
  process.exit(2);
}
const build = path.resolve(buildArg);
const out = path.resolve(outArg);
const corvane = path.join(build, 'src', 'app', 'corvane');
const teamd = path.join(build, 'service', 'corvane-teamd');
const SIZES = [
  [1586, 992],
  [1280, 800],
];
const TOTAL_TIMEOUT_MS = Number(process.env.CORVANE_SHOTS_TIMEOUT_MS || 600_000);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-shots-'));
const children = [];
function stopAll() {
  for (const c of children.reverse()) {
    try {
      c.kill('SIGTERM');
    } catch {
      /* already gone */
    }
  }
}
function finish(code, message) {
  if (message) console.log(message);
  stopAll();
  setTimeout(() => {
    fs.rmSync(work, { recursive: true, force: true });
    process.exit(code);
  }, 300);
}
process.on('SIGINT', () => finish(130));
process.on('SIGTERM', () => finish(143));
setTimeout(() => finish(1, `window shots: not done within ${TOTAL_TIMEOUT_MS} ms`), TOTAL_TIMEOUT_MS).unref();

// ---------------------------------------------------------------------------
// The team service and its HTTP interface

async function api(base, method, p, { token, body } = {}) {
  const headers = { Accept: 'application/json' };
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(base + p, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method} ${p} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

const ADMIN = {
  workspaceName: '青杉创业团队',
  displayName: '林管理',
  username: 'lin.admin',
  password: 'Admin-pass-2026',
};

// ---------------------------------------------------------------------------
// The page script

// Helpers handed to each picture's `act`, in the page.
const PAGE_HELPERS = String.raw`
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(pred, ms = 10000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try { const v = pred(); if (v) return v; } catch (e) { /* not yet */ }
    await sleep(50);
  }
  return null;
}
function visible(el) {
  return !!el && !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length);
}
// The first visible element matching a CSS selector, or the first visible
// button, link, tab, menu item or option whose text or accessible name
// contains the given text.
function find(what) {
  if (/^[.#\[]|^[a-z]+[.#\[ >]|^[a-z]+$/.test(what)) {
    for (const el of document.querySelectorAll(what)) if (visible(el)) return el;
  }
  const sel = 'button, a, [role=button], [role=tab], [role=menuitem], [role=option], [role=row], summary, label';
  for (const el of document.querySelectorAll(sel)) {
    const name = (el.getAttribute('aria-label') || '') + ' ' + (el.textContent || '');
    if (visible(el) && name.includes(what)) return el;
  }
  return null;
}
const h = {
  sleep,
  until,
  find,
  async click(what) {
    const el = await until(() => find(what));
    if (!el) throw new Error('nothing to click: ' + what);
    el.scrollIntoView({ block: 'nearest' });
    el.click();
    await sleep(250);
    return el;
  },
  async type(what, value) {
    const el = await until(() => find(what));
    if (!el) throw new Error('no field: ' + what);
    const proto = el.tagName === 'TEXTAREA' ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
    await sleep(150);
  },
  async key(key, target) {
    const el = target || document.activeElement || document.body;
    el.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    await sleep(150);
  },
  async waitFor(what, ms) {
    return until(() => find(what), ms);
  },
};
`;

function pageScript(shots) {
  const list = shots
    .map(
      (s) =>
        `  { file: ${JSON.stringify(s.file)}, hash: ${JSON.stringify(s.hash)}, ` +
        `as: ${JSON.stringify(s.as ? { username: s.as.username, password: s.as.password } : null)}, ` +
        `act: ${s.act ? `(${s.act.toString()})` : 'null'} },`,
    )
    .join('\n');
  return String.raw`(() => {
if (window.top !== window) return;
${PAGE_HELPERS}
const SHOTS = [
${list}
];
const CRED = ${JSON.stringify({ username: ADMIN.username, password: ADMIN.password, remember: false })};
const KEY = 'corvane.shots.step';
const say = (text) => console.log('CORVANE_SHOTS ' + text);
async function settle() {
  await sleep(300);
  await until(() => !document.querySelector('[aria-busy="true"]'), 8000);
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await sleep(350);
}
function go(step) {
  sessionStorage.setItem(KEY, String(step));
  const shot = SHOTS[step % SHOTS.length];
  if (location.hash === shot.hash) location.reload();
  else { location.hash = shot.hash; location.reload(); }
}
async function main() {
  await until(() => window.corvane, 15000);
  const raw = sessionStorage.getItem(KEY);
  if (raw === null) {
    await window.corvane.LoginIdentity(CRED);
    go(0);
    return;
  }
  const step = Number(raw);
  if (step >= SHOTS.length * 2) { say('done'); return; }
  if (step === SHOTS.length) {
    // Second pass: the harness makes the window its minimum size first.
    if (!sessionStorage.getItem(KEY + '.resized')) {
      sessionStorage.setItem(KEY + '.resized', '1');
      say('resize');
      await sleep(1500);
      location.reload();
      return;
    }
  }
  const shot = SHOTS[step % SHOTS.length];
  const size = step < SHOTS.length ? '1586x992' : '1280x800';
  // A picture taken as another account (its "as"), else as the administrator.
  const want = shot.as || CRED;
  const auth = await window.corvane.GetAuthState();
  if (!auth.user || auth.user.username !== want.username) {
    if (auth.authenticated) await window.corvane.LogoutIdentity();
    await window.corvane.LoginIdentity({ username: want.username, password: want.password, remember: false });
    location.reload();
    return;
  }
  await until(() => document.querySelector('nav'), 15000);
  await settle();
  try {
    if (shot.act) await shot.act(h);
    await settle();
  } catch (e) {
    say('error ' + shot.file + ' ' + (e && e.message));
  }
  say('shot ' + shot.file + '-' + size);
  await sleep(900);
  go(step + 1);
}
main().catch((e) => say('error main ' + ((e && e.message) || e)));
})();
`;
}

// ---------------------------------------------------------------------------
// Xvfb, the window, and the pictures

async function main() {
  for (const bin of [corvane, teamd]) {
    if (!fs.existsSync(bin)) return finish(1, `window shots: missing ${bin}`);
  }
  fs.mkdirSync(out, { recursive: true });
  const base = await startTeamd(teamd, work, children);
  const session = await api(base, 'POST', '/api/v1/setup/bootstrap', { body: ADMIN });
  // Modules share one service: a member asked for by several of them is
  // created once and signed in once.
  const members = new Map();
  const ctx = {
    base,
    admin: ADMIN,
    token: session.token,
    async member(input) {
      if (!members.has(input.username)) {
        members.set(
          input.username,
          (async () => {
            const created = await api(base, 'POST', '/api/v1/team/members', { token: session.token, body: input });
            const login = await api(base, 'POST', '/api/v1/auth/login', {
              body: { username: input.username, password: input.password },
            });
            return { ...created, token: login.token };
          })(),
        );
      }
      return members.get(input.username);
    },
    api: (method, p, body, token = session.token) => api(base, method, p, { token, body }),
    business: (op, input = {}, token = session.token) =>
      api(base, 'POST', `/api/v1/business/${op}`, { token, body: input }),
  };

  const dir = path.join(here, 'shots');
  const modules = fs.existsSync(dir) ? fs.readdirSync(dir).filter((f) => f.endsWith('.mjs')).sort() : [];
  const shots = [];
  for (const file of modules) {
    // With a name filter only the modules that can match prepare their data.
    const stem = path.basename(file, '.mjs');
    if (filter && !`${stem}-`.startsWith(filter) && !filter.startsWith(`${stem}-`)) continue;
    const mod = await import(pathToFileURL(path.join(dir, file)).href);
    for (const s of (await mod.prepare(ctx)) ?? []) {
      const name = `${path.basename(file, '.mjs')}-${s.name}`;
      if (!filter || name.includes(filter)) shots.push({ ...s, file: name });
    }
  }
  if (shots.length === 0) return finish(1, 'window shots: no pictures asked for');

  const script = path.join(work, 'drive.js');
  fs.writeFileSync(script, pageScript(shots));
  const display = await startXvfb(children);
  const home = path.join(work, 'home');
  fs.mkdirSync(home, { recursive: true });
  // No automatic update check: the release origin is not on this machine.
  fs.mkdirSync(path.join(home, '.config', 'Corvane'), { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(home, '.config', 'Corvane', 'updates.json'), '{"autoCheck":false,"autoDownload":false}\n');
  const runtime = path.join(work, 'runtime');
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const env = windowEnv({ display, home, runtime, base, script });
  const win = spawn(corvane, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(win);
  const winLog = fs.createWriteStream(path.join(out, 'window.log'));
  const taken = [];
  const errors = [];
  let size = SIZES[0];
  win.once('exit', (code) => {
    if (taken.length < shots.length * 2) finish(1, `window shots: the window exited (${code}) after ${taken.length} pictures`);
  });
  // WebKit writes the page's console to standard error or output depending
  // on its version: read both.
  const onLine = (line) => {
    winLog.write(`${line}\n`);
    const m = line.match(/CORVANE_SHOTS (\w+) ?(.*)$/);
    if (!m) return;
    const [, what, arg] = m;
    const x = { env: { ...process.env, DISPLAY: display } };
    if (what === 'shot') {
      const file = path.join(out, `${arg.trim()}.png`);
      try {
        execFileSync('import', ['-window', 'root', '-crop', `${size[0]}x${size[1]}+0+0`, '+repage', file], x);
        taken.push(file);
      } catch (e) {
        errors.push(`${arg}: ${e.message}`);
      }
    } else if (what === 'resize') {
      size = SIZES[1];
      try {
        const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Corvane$'], x)
          .toString()
          .trim()
          .split('\n');
        for (const id of ids) execFileSync('xdotool', ['windowsize', id, String(size[0]), String(size[1])], x);
      } catch (e) {
        errors.push(`resize: ${e.message}`);
      }
    } else if (what === 'error') {
      errors.push(arg);
    } else if (what === 'done') {
      for (const e of errors) console.log(`window shots: ${e}`);
      console.log(`window shots: ${taken.length} pictures in ${out}`);
      const failed = errors.length ? 1 : 0;
      console.log(`${failed ? 0 : 1} passed, ${failed} failed`);
      finish(failed);
    }
  };
  lines(win.stdout, onLine);
  lines(win.stderr, onLine);
}

main().catch((e) => finish(1, `window shots: ${e.stack || e}`));
