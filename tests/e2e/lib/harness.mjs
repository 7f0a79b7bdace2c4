// Shared pieces of the end-to-end tests: a real team service on a fresh
// database, the client's browser shell pointed at it, Debian's Chromium
// driven through playwright-core, and the service's HTTP interface for
// preparing accounts and people quickly.
//
// Every process started here listens on 127.0.0.1 with a port the kernel
// picked, and is ended by its own process id: when its owner stops it, when
// the test process exits, and (through the pid files under
// CORVANE_E2E_PIDS) by the trap of the `run` script if this process dies
// before it could clean up.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..', '..');

export const CHROMIUM = process.env.CORVANE_E2E_CHROMIUM || '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// How long a process may take to print its ready line. Generous: the
// machine is small and shared, and a cold start under load is slow.
const READY_TIMEOUT_MS = 20_000;

export function buildDir() {
  const dir = process.env.CORVANE_BUILD_DIR || 'build';
  return path.isAbsolute(dir) ? dir : path.join(repoRoot, dir);
}

export function binaries() {
  const dir = buildDir();
  return {
    corvane: path.join(dir, 'src', 'app', 'corvane'),
    teamd: path.join(dir, 'service', 'corvane-teamd'),
  };
}

// A scratch directory that lives as long as this test process.
let scratchRoot = null;
export function scratchDir(prefix) {
  if (scratchRoot === null) {
    const base = process.env.CORVANE_E2E_WORK || os.tmpdir();
    scratchRoot = fs.mkdtempSync(path.join(base, 'case-'));
  }
  return fs.mkdtempSync(path.join(scratchRoot, `${prefix}-`));
}

// ---------------------------------------------------------------------------
// Child processes

const live = new Set();

function pidFile(pid) {
  const dir = process.env.CORVANE_E2E_PIDS;
  return dir ? path.join(dir, String(pid)) : null;
}

function track(child) {
  live.add(child);
  const file = pidFile(child.pid);
  if (file) fs.writeFileSync(file, '');
  child.once('exit', () => {
    live.delete(child);
    if (file) fs.rmSync(file, { force: true });
  });
}

process.once('exit', () => {
  for (const child of live) {
    try {
      process.kill(child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
});

// Ends a child by its id: SIGTERM, then SIGKILL after a grace period.
export async function stopProcess(child, graceMs = 5_000) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), graceMs);
  await exited;
  clearTimeout(timer);
}

// Starts `file`; `ready` resolves with the first match of `pattern` on the
// chosen stream. Output is kept (last 64 KiB per stream) for failure texts.
// The child is ended with the test process at the latest.
export function startUntil(file, args, { env, stream = 'stdout', pattern, what }) {
  if (!fs.existsSync(file)) {
    throw new Error(`${what}: ${file} does not exist (build it first)`);
  }
  const child = spawn(file, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  track(child);
  const output = { stdout: '', stderr: '' };
  const listeners = [];
  for (const name of ['stdout', 'stderr']) {
    child[name].setEncoding('utf8');
    child[name].on('data', (chunk) => {
      output[name] = (output[name] + chunk).slice(-65536);
      for (const fn of listeners) fn(name, chunk);
    });
  }
  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      reject(new Error(`${what} printed no ready line within ${READY_TIMEOUT_MS} ms\n${describe()}`));
    }, READY_TIMEOUT_MS);
    const check = () => {
      const m = output[stream].match(pattern);
      if (m) {
        clearTimeout(timer);
        resolve(m);
      }
    };
    listeners.push(check);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`${what} ended before it was ready (status ${code}, signal ${signal})\n${describe()}`));
    });
    child.once('error', (err) => {
      clearTimeout(timer);
      reject(err);
    });
  });
  function describe() {
    return `--- stdout ---\n${output.stdout}\n--- stderr ---\n${output.stderr}`;
  }
  return { child, ready, output, listeners, describe };
}

// ---------------------------------------------------------------------------
// The team service

// Starts corvane-teamd on a free loopback port. `db` defaults to a new file
// in a fresh directory. The service logs one line per request to standard
// error ("<time> <METHOD> <path> <status> <ms>"); `requests()` returns them.
export async function startTeamd({ db, port = 0 } = {}) {
  const dbPath = db ?? path.join(scratchDir('teamd'), 'teamd.db');
  const started = startUntil(
    binaries().teamd,
    ['--listen', `127.0.0.1:${port}`, '--db', dbPath],
    { env: process.env, pattern: /listening on (http:\/\/127\.0\.0\.1:(\d+))/, what: 'corvane-teamd' },
  );
  const m = await started.ready;
  const requestLog = () =>
    started.output.stderr
      .split('\n')
      .map((line) => line.match(/^\S+ ([A-Z]+) (\S+) (\d{3}) /))
      .filter(Boolean)
      .map(([, method, p, status]) => ({ method, path: p, status: Number(status) }));
  return {
    url: m[1],
    port: Number(m[2]),
    dbPath,
    child: started.child,
    describe: started.describe,
    requests: requestLog,
    // Resolves when a request line matching `method` and `path` appears.
    waitForRequest(method, p, timeoutMs = 15_000) {
      return new Promise((resolve, reject) => {
        const seen = () => requestLog().some((r) => r.method === method && r.path === p);
        if (seen()) return resolve();
        const timer = setTimeout(() => {
          reject(new Error(`corvane-teamd saw no ${method} ${p} within ${timeoutMs} ms`));
        }, timeoutMs);
        started.listeners.push(() => {
          if (seen()) {
            clearTimeout(timer);
            resolve();
          }
        });
      });
    },
    stop: () => stopProcess(started.child),
  };
}

// ---------------------------------------------------------------------------
// The client's browser shell

// A private HOME and XDG directories for one client, so its configuration
// file lookup never finds the developer's own files. The session bus (and
// with it the keyring) is the one the run script set up. No automatic update
// check: the product's release origin is not on this machine.
export function clientHome() {
  const home = scratchDir('home');
  const dirs = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  };
  for (const d of Object.values(dirs)) fs.mkdirSync(d, { recursive: true });
  fs.mkdirSync(path.join(dirs.XDG_CONFIG_HOME, 'Corvane'), { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(dirs.XDG_CONFIG_HOME, 'Corvane', 'updates.json'), '{"autoCheck":false,"autoDownload":false}\n');
  return dirs;
}

// Starts `corvane --serve 127.0.0.1:0`. `apiUrl` becomes CORVANE_API_URL
// (null leaves it unset); `home` is reused across restarts of one client;
// `binary` replaces this build's corvane (a client built with other update
// settings).
export async function startClient({ apiUrl, home = clientHome(), env = {}, binary = binaries().corvane } = {}) {
  const childEnv = { ...process.env, ...home };
  delete childEnv.CORVANE_API_URL;
  delete childEnv.CORVANE_CONFIG_FILE;
  if (apiUrl != null) childEnv.CORVANE_API_URL = apiUrl;
  Object.assign(childEnv, env);
  const started = startUntil(binary, ['--serve', '127.0.0.1:0'], {
    env: childEnv,
    pattern: /^CORVANE_SERVE_URL=(http:\/\/127\.0\.0\.1:\d+)\/\?token=([0-9a-f]+)$/m,
    what: 'corvane --serve',
  });
  const m = await started.ready;
  return {
    url: `${m[1]}/?token=${m[2]}`,
    origin: m[1],
    token: m[2],
    home,
    child: started.child,
    describe: started.describe,
    stop: () => stopProcess(started.child),
  };
}

// True when the shell serves the real interface rather than its "not built"
// page.
export async function servesInterface(client) {
  const res = await fetch(client.url);
  const html = await res.text();
  return /id=["']?root["']?/.test(html) && /\/assets\/[^"']+\.js/.test(html);
}

// ---------------------------------------------------------------------------
// The browser

export async function openBrowser() {
  const profile = scratchDir('chromium');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1440, height: 900 },
    // The browser needs no session bus; leaving it off keeps it from
    // starting desktop services on the tests' private bus.
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: 'disabled:' },
    locale: 'zh-CN',
    timezoneId: 'Asia/Shanghai',
  });
  context.setDefaultTimeout(15_000);
  // Nothing but the shell on loopback may be reached from the page.
  await context.route(/^(?!http:\/\/127\.0\.0\.1:\d+\/).*/, (route) => route.abort());
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on('pageerror', (err) => problems.push(`page error: ${err.message}`));
  return {
    context,
    page,
    problems,
    close: () => context.close(),
  };
}

// ---------------------------------------------------------------------------
// The service's HTTP interface, for preparing a test's data

export async function api(base, method, p, { token, body } = {}) {
  const headers = {};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(base + p, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  let json = null;
  try {
    json = text ? JSON.parse(text) : null;
  } catch {
    json = null;
  }
  if (!res.ok) {
    throw new Error(`${method} ${p} answered ${res.status}: ${text}`);
  }
  return json;
}

export const ADMIN = {
  workspaceName: '青杉创业团队',
  displayName: '林管理',
  username: 'lin.admin',
  password: 'Admin-pass-2026',
};

// Creates the first workspace and its administrator; resolves with the
// administrator's token.
export async function bootstrap(base, input = ADMIN) {
  const session = await api(base, 'POST', '/api/v1/setup/bootstrap', { body: input });
  return session.token;
}

export async function createMember(base, adminToken, input) {
  return api(base, 'POST', '/api/v1/team/members', { token: adminToken, body: input });
}

export async function signIn(base, username, password) {
  const session = await api(base, 'POST', '/api/v1/auth/login', { body: { username, password } });
  return session.token;
}

export async function createPerson(base, token, input) {
  return api(base, 'POST', '/api/v1/business/people.create', { token, body: input });
}

// ---------------------------------------------------------------------------
// A whole stack for one test, torn down by the test's `after`.

// Starts a service, a client pointed at it and a browser, and registers
// their teardown with `t`. `setup(base)` may prepare data through the
// service before the page loads; `client(base)` may give the client's own
// options (by default it is pointed at the service).
export async function stack(t, { setup, client: clientOptions } = {}) {
  const service = await startTeamd();
  t.after(() => service.stop());
  const prepared = setup ? await setup(service.url) : undefined;
  const client = await startClient(clientOptions ? clientOptions(service.url) : { apiUrl: service.url });
  t.after(() => client.stop());
  if (!(await servesInterface(client))) {
    throw new Error('corvane serves no interface: the frontend was not built into this binary');
  }
  const browser = await openBrowser();
  t.after(() => browser.close());
  const parts = { service, client, browser, page: browser.page, prepared };
  shown.push(parts);
  return parts;
}

// What the running flow has on screen, for the failure report.
const shown = [];

// A test of one flow; it also fails when the page raised an uncaught
// exception. When it fails, the page's text and the logs of the processes
// behind it are added to the error, and a screenshot is kept under
// tests/e2e/artifacts/ (or CORVANE_E2E_ARTIFACTS).
export function flow(name, fn) {
  return test(name, async (t) => {
    try {
      await fn(t);
      // An exception the page did not handle is a fault even when the flow
      // still reached its end.
      const problems = shown.flatMap((parts) => parts.browser.problems);
      if (problems.length) throw new Error(`the page reported errors:\n${problems.join('\n')}`);
    } catch (err) {
      const notes = [];
      const dir = process.env.CORVANE_E2E_ARTIFACTS || path.join(repoRoot, 'tests', 'e2e', 'artifacts');
      for (const [i, parts] of shown.entries()) {
        const slug = name.replace(/[^\p{L}\p{N}]+/gu, '-').slice(0, 60);
        try {
          fs.mkdirSync(dir, { recursive: true });
          const file = path.join(dir, `${slug}-${i}.png`);
          await parts.page.screenshot({ path: file, fullPage: true, timeout: 5_000 });
          notes.push(`screenshot: ${file}`);
          notes.push(`page (${parts.page.url().replace(/token=[0-9a-f]+/, 'token=…')}):\n${(await parts.page.locator('body').innerText({ timeout: 2_000 })).slice(0, 2000)}`);
        } catch (shotErr) {
          notes.push(`no screenshot: ${shotErr.message.split('\n')[0]}`);
        }
        if (parts.browser.problems.length) notes.push(parts.browser.problems.join('\n'));
        notes.push(`corvane-teamd:\n${parts.service.describe().slice(-3000)}`);
        notes.push(`corvane --serve:\n${parts.client.describe().slice(-3000)}`);
      }
      if (err instanceof Error && notes.length) {
        // The reporter prints the stack, which holds the message as it was.
        const more = `\n\n${notes.join('\n\n')}`;
        err.message += more;
        if (typeof err.stack === 'string') err.stack += more;
      }
      throw err;
    }
  });
}

// ---------------------------------------------------------------------------
// Page helpers, in the interface's own words

export async function signInThroughForm(page, username, password, { remember = true } = {}) {
  await page.getByLabel('用户名', { exact: true }).fill(username);
  await page.getByLabel('密码', { exact: true }).fill(password);
  const box = page.getByRole('checkbox', { name: '保持登录' });
  if ((await box.isChecked()) !== remember) await box.click();
  await page.getByRole('button', { name: '登录', exact: true }).click();
}

export function frame(page) {
  return page.getByRole('navigation', { name: '主导航' });
}

// Opens the user menu; resolves with its panel, which holds the signed-in
// identity above the menu items (the items alone form the menu role).
export async function openUserMenu(page) {
  await page.getByRole('button', { name: '当前用户菜单' }).click();
  const menu = page.getByRole('menu', { name: '当前用户菜单' });
  await menu.waitFor();
  return menu.locator('..');
}

// The three lines of a coded failure as the interface shows it.
export const FAILURES = {
  CV_CREDENTIALS: ['用户名或密码错误', '请检查输入；如仍无法登录，请联系团队管理员核对账号状态或重置密码。'],
  CV_CONNECTION_REFUSED: ['团队服务连接被拒绝', '请联系管理员检查服务地址、端口和服务运行状态。'],
  CV_CONFIG_INVALID: ['团队服务地址配置无效', '请联系管理员检查客户端的服务器配置，勿在地址中填写账号或密码。'],
};

export function codedText(code) {
  const [title, hint] = FAILURES[code];
  return `${title}\n${hint}\n错误码：${code}`;
}

// ---------------------------------------------------------------------------
// Accessibility

const AXE_SOURCE = fs.readFileSync(
  path.join(here, '..', 'node_modules', 'axe-core', 'axe.min.js'),
  'utf8',
);

// Runs axe-core on the page as it stands and fails with a list of every
// serious or critical violation (rule, impact, the first few elements).
// `label` names the screen or dialog in the failure text.
export async function expectAccessible(page, label) {
  // Colours are judged as they end up, not halfway through an entrance.
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity)
        .map((a) => a.finished.catch(() => undefined)),
    ),
  );
  const has = await page.evaluate(() => typeof window.axe === 'object');
  if (!has) await page.evaluate(AXE_SOURCE);
  const violations = await page.evaluate(async () => {
    // eslint-disable-next-line no-undef
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => ({
        id: v.id,
        impact: v.impact,
        help: v.help,
        nodes: v.nodes.slice(0, 4).map((n) => `${n.target.join(' ')} — ${n.failureSummary.split('\n').slice(1).join(' ').trim()}`),
      }));
  });
  if (violations.length) {
    const text = violations
      .map((v) => `${v.id} (${v.impact}): ${v.help}\n    ${v.nodes.join('\n    ')}`)
      .join('\n  ');
    throw new Error(`accessibility of ${label}: ${violations.length} serious or critical violation(s)\n  ${text}`);
  }
}

// ---------------------------------------------------------------------------
// Prepared workspaces

export const MEMBER = {
  displayName: '赵成员',
  username: 'zhao.member',
  password: 'Member-pass-3',
  role: 'member',
  mustChangePassword: false,
};

// Creates the workspace (ADMIN), the given members and people, through the
// service's HTTP interface. People are created by `by` ("admin" or a
// member's username) and come back in the order given, as stored.
// Resolves with { adminToken, tokens: {username: token}, people }.
export async function seedWorkspace(base, { members = [], people = [] } = {}) {
  const adminToken = await bootstrap(base);
  const tokens = { [ADMIN.username]: adminToken };
  for (const member of members) {
    await createMember(base, adminToken, member);
    tokens[member.username] = await signIn(base, member.username, member.password);
  }
  const stored = [];
  for (const { by, ...input } of people) {
    const token = by && by !== 'admin' ? tokens[by] : adminToken;
    stored.push(await createPerson(base, token, input));
  }
  return { adminToken, tokens, people: stored };
}

// Opens the client's page and signs in through the form; resolves once the
// frame shows.
export async function openSignedIn(page, client, { username, password }) {
  await page.goto(client.url);
  await signInThroughForm(page, username, password, { remember: false });
  await frame(page).waitFor();
}
