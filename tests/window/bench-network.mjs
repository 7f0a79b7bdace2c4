// Figures for the relationship network with 1,000 contacts in the real
// window under Xvfb, printed, never asserted:
//   - first paint of the start page ("我维护的") after the network answer
//     arrived in the page (upper bound: from the script thread's last idle
//     moment before the canvas was committed), and of the team scope after
//     its button was pressed, and of the own scope again (data in the page);
//   - GetNetwork through the window's bridge alone (service included);
//   - frame times while the team canvas scrolls (one step per frame), while
//     it zooms in and out (one step per frame) and after the last zoom step
//     (the cards drawn anew at the final scale): median, p95, max; and, as
//     the floor of this machine, frames in which nothing changes.
//
//   node tests/window/bench-network.mjs BUILD_DIR
//
// Runs on 127.0.0.1 with free ports, a fresh database, its own Xvfb and a
// private HOME, and ends everything it started.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { lines, startTeamd, startXvfb, windowEnv } from './harness.mjs';

const build = path.resolve(process.argv[2] || 'build');
const corvane = path.join(build, 'src', 'app', 'corvane');
const teamd = path.join(build, 'service', 'corvane-teamd');
const CONTACTS = 1000;
const ROUNDS = 3;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-bench-network-'));
const children = [];

function finish(code, message) {
  if (message) console.log(message);
  for (const c of children.reverse()) {
    try {
      c.kill('SIGTERM');
    } catch {
      /* gone */
    }
  }
  setTimeout(() => {
    fs.rmSync(work, { recursive: true, force: true });
    process.exit(code);
  }, 300);
}
setTimeout(() => finish(1, 'bench-network: not done within 10 minutes'), 600_000).unref();
process.on('SIGINT', () => finish(130));

async function api(base, p, body, token) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(base + p, { method: 'POST', headers, body: JSON.stringify(body) });
  const text = await res.text();
  if (!res.ok) throw new Error(`${p} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

const ADMIN = { workspaceName: '青杉创业团队', displayName: '林管理', username: 'lin.admin', password: 'Admin-pass-2026' };

// Runs in the window: signs in, then measures on each reload of "#/".
const PAGE = String.raw`(() => {
if (window.top !== window) return;
const say = (t) => console.log('CORVANE_BENCH ' + t);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const frame = () => new Promise((r) => requestAnimationFrame(r));
async function until(pred, ms = 30000) {
  const end = Date.now() + ms;
  while (Date.now() < end) { const v = pred(); if (v) return v; await sleep(5); }
  throw new Error('timed out');
}
function button(text) {
  return [...document.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') || b.textContent) === text);
}
// Frame gaps while step(i) runs once per frame, n frames.
async function frames(n, step) {
  const gaps = [];
  let last = await frame();
  for (let i = 0; i < n; i += 1) {
    step(i);
    const now = await frame();
    gaps.push(now - last);
    last = now;
  }
  return gaps;
}
const KEY = 'corvane.bench.round';
async function main() {
  await until(() => window.corvane);
  const raw = sessionStorage.getItem(KEY);
  if (raw === null) {
    await window.corvane.LoginIdentity({ username: '${ADMIN.username}', password: '${ADMIN.password}', remember: false });
    sessionStorage.setItem(KEY, '0');
    location.hash = '#/';
    location.reload();
    return;
  }
  const round = Number(raw);
  await until(() => document.body);
  // The page came up before this script ran: leave it and come back, so
  // that the network page starts, loads and paints while we watch.
  await until(() => document.querySelector('.network-node'));
  location.hash = '#/followups';
  await until(() => !document.querySelector('.network-page'));
  await sleep(1500);
  // The bridge is frozen, so the answer's arrival is taken as the last moment
  // the script thread was idle before the canvas was committed: a message
  // loop ticks while the page waits, and the rendering in between blocks it.
  let lastTick = 0;
  let ticking = true;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => { lastTick = performance.now(); if (ticking) channel.port2.postMessage(0); };
  channel.port2.postMessage(0);
  location.hash = '#/';
  const committed = await new Promise((resolve) => {
    const seen = () => document.querySelector('.network-node');
    const observer = new MutationObserver(() => {
      if (seen()) { observer.disconnect(); resolve({ at: performance.now(), idle: lastTick }); }
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
  ticking = false;
  await frame();
  await new Promise((r) => { const c = new MessageChannel(); c.port1.onmessage = r; c.port2.postMessage(0); });
  const firstPaint = performance.now() - committed.idle;
  // Split: script work until the canvas is in the document, then style,
  // layout and painting until the frame is done.
  const firstScript = committed.at - committed.idle;
  const mineEdges = document.querySelectorAll('.network-edge').length;
  const mineCards = document.querySelectorAll('.network-node').length;
  await sleep(500);
  const pressed = performance.now();
  const teamCommitted = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (document.querySelector('.network-group')) { observer.disconnect(); resolve(performance.now()); }
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
  button('团队人脉').click();
  const teamScript = (await teamCommitted) - pressed;
  await frame();
  await new Promise((r) => { const c = new MessageChannel(); c.port1.onmessage = r; c.port2.postMessage(0); });
  const teamPaint = performance.now() - pressed;
  await sleep(500);
  // Back to the own scope with the data already in the page: rendering alone.
  const back = performance.now();
  const backCommitted = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (!document.querySelector('.network-group')) { observer.disconnect(); resolve(performance.now()); }
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
  button('我维护的').click();
  const mineScript = (await backCommitted) - back;
  await frame();
  await new Promise((r) => { const c = new MessageChannel(); c.port1.onmessage = r; c.port2.postMessage(0); });
  const minePaint = performance.now() - back;
  // The bridge alone: the answer handed to the script, nothing drawn.
  const asked = performance.now();
  await window.corvane.GetNetwork();
  const bridge = performance.now() - asked;
  button('团队人脉').click();
  await until(() => document.querySelector('.network-group'));
  await sleep(500);
  const box = document.querySelector('.network-graph__viewport');
  const cards = document.querySelectorAll('.network-node').length;
  // What a frame costs here when nothing changes: the floor for the rest.
  const idle = await frames(60, () => {});
  const scroll = await frames(180, () => { box.scrollTop += 60; box.scrollLeft = (box.scrollLeft + 7) % 400; });
  button('适应画布').click();
  await sleep(300);
  const zoom = await frames(60, (i) => button(i % 22 < 11 ? '放大关系图' : '缩小关系图').click());
  // The frames after the last step, the drawing anew at the final scale among them.
  const settled = await frames(40, () => {});
  say('round ' + JSON.stringify({ round, firstPaint, firstScript, mineEdges, mineCards, teamPaint, teamScript, minePaint, mineScript, bridge, cards, idle, scroll, zoom, settled }));
  if (round + 1 >= ${ROUNDS}) { say('done'); return; }
  sessionStorage.setItem(KEY, String(round + 1));
  location.reload();
}
main().catch((e) => say('error ' + ((e && e.message) || JSON.stringify(e))));
})();
`;

function figures(samples) {
  const s = [...samples].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.max(0, Math.ceil(p * s.length) - 1))];
  const over = s.filter((v) => v > 50).length;
  return `median ${q(0.5).toFixed(1)} ms, p95 ${q(0.95).toFixed(1)} ms, max ${s[s.length - 1].toFixed(1)} ms, over 50 ms ${over} (n=${s.length})`;
}

async function main() {
  for (const bin of [corvane, teamd]) if (!fs.existsSync(bin)) return finish(1, `bench-network: missing ${bin}`);
  const base = await startTeamd(teamd, work, children);
  const admin = (await api(base, '/api/v1/setup/bootstrap', ADMIN)).token;
  const tokens = [admin];
  for (const [name, username] of [['赵一帆', 'zhao.bench'], ['钱思远', 'qian.bench'], ['孙立群', 'sun.bench']]) {
    const password = 'Bench-pass-2026';
    await api(base, '/api/v1/team/members', { displayName: name, username, password, role: 'member', mustChangePassword: false }, admin);
    tokens.push((await api(base, '/api/v1/auth/login', { username, password })).token);
  }
  // 1,000 contacts over four maintainers; most are introduced by an earlier
  // contact picked at random (also across maintainers), every tenth stands
  // alone.
  const t0 = performance.now();
  const ids = [];
  for (let i = 0; i < CONTACTS; i += 1) {
    const input = { name: `联系人${i}`, company: ['远山资本', '青禾科技', '星河传媒', '立信咨询'][i % 4], role: i % 3 ? '总监' : '合伙人' };
    if (i > 0 && i % 10 !== 0) input.introducerPersonId = ids[Math.floor((((i * 7919) % 997) / 997) * i)];
    ids.push((await api(base, '/api/v1/business/people.create', input, tokens[i % 4])).id);
  }
  console.log(`bench-network: ${CONTACTS} contacts stored in ${((performance.now() - t0) / 1000).toFixed(1)} s`);

  const script = path.join(work, 'drive.js');
  fs.writeFileSync(script, PAGE);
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
  const rounds = [];
  const log = fs.createWriteStream(process.env.CORVANE_BENCH_WINDOW_LOG || path.join(work, 'window.log'));
  const onLine = (line) => {
    log.write(`${line}\n`);
    const m = line.match(/CORVANE_BENCH (\w+) ?(.*)$/);
    if (!m) return;
    if (m[1] === 'round') rounds.push(JSON.parse(m[2]));
    else if (m[1] === 'error') finish(1, `bench-network: ${m[2]}`);
    else if (m[1] === 'done') {
      const r = rounds[rounds.length - 1];
      console.log(`bench-network: real window, ${rounds.length} page loads, team canvas draws ${r.cards} of ${CONTACTS} cards`);
      console.log(`  first paint after the answer (我维护的): ${figures(rounds.map((x) => x.firstPaint))}`);
      console.log(`    of which script until committed:     ${figures(rounds.map((x) => x.firstScript))}`);
      console.log(`    own scope draws ${r.mineCards} cards and ${r.mineEdges} connectors`);
      console.log(`  team scope paint after its button:      ${figures(rounds.map((x) => x.teamPaint))}`);
      console.log(`    of which script until committed:     ${figures(rounds.map((x) => x.teamScript))}`);
      console.log(`  own scope paint after its button:       ${figures(rounds.map((x) => x.minePaint))}`);
      console.log(`    of which script until committed:     ${figures(rounds.map((x) => x.mineScript))}`);
      console.log(`  GetNetwork through the bridge alone:    ${figures(rounds.map((x) => x.bridge))}`);
      console.log(`  frames with nothing changing:           ${figures(rounds.flatMap((x) => x.idle))}`);
      console.log(`  frames while scrolling:                 ${figures(rounds.flatMap((x) => x.scroll))}`);
      console.log(`  frames while zooming:                   ${figures(rounds.flatMap((x) => x.zoom))}`);
      console.log(`  frames after the last zoom step:        ${figures(rounds.flatMap((x) => x.settled))}`);
      finish(0);
    }
  };
  lines(win.stdout, onLine);
  lines(win.stderr, onLine);
  win.once('exit', (code) => finish(1, `bench-network: the window exited (${code})`));
}

main().catch((e) => finish(1, `bench-network: ${e.stack || e}`));
