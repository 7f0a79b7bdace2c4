// Figures for the people page with 10,000 contacts, printed, never asserted:
//   - service: POST /api/v1/business/people.list answered by corvane-teamd;
//   - back end: ListPeople through the browser shell's bridge (service
//     included), from Node and from the page (window.corvane);
//   - page: from setting "#/people" to the first rows on screen, and from a
//     keystroke in the search box to the repainted rows (median, p95).
//
//   node tests/e2e/bench-people.mjs      (binaries in ${CORVANE_BUILD_DIR:-build})
//
// Runs on 127.0.0.1 with free ports, a fresh database and a private HOME,
// and ends everything it started.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-bench-people-'));
process.env.CORVANE_E2E_WORK = work;
const { ADMIN, openBrowser, openSignedIn, seedWorkspace, startClient, startTeamd } = await import('./lib/harness.mjs');

const CONTACTS = 10_000;
const OPENS = 15;
const SERVICE_CALLS = 15;
const KEYSTROKE_ROUNDS = 8;

function quantile(sorted, q) {
  const i = Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1);
  return sorted[Math.max(0, i)];
}
function figures(samples) {
  const s = [...samples].sort((a, b) => a - b);
  return `median ${quantile(s, 0.5).toFixed(1)} ms, p95 ${quantile(s, 0.95).toFixed(1)} ms (n=${s.length})`;
}

const COMPANIES = ['星河科技', '山海资本', '青禾创投', '远山资本', '明德基金会', '立诚律所', '书言设计', '嘉禾农业'];
const TAGS = ['投资', '客户', '媒体', '法务', '设计', 'SaaS', '公益', '早期'];

const cleanups = [];
try {
  const service = await startTeamd();
  cleanups.push(() => service.stop());
  const seeded = await seedWorkspace(service.url);
  const token = seeded.adminToken;

  // 10,000 contacts through the service's own operation, 8 at a time.
  const t0 = performance.now();
  let next = 0;
  const worker = async () => {
    while (next < CONTACTS) {
      const i = next++;
      const res = await fetch(`${service.url}/api/v1/business/people.create`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
        body: JSON.stringify({
          name: `联系人${i}`,
          company: COMPANIES[i % COMPANIES.length],
          role: i % 3 ? '产品总监' : '合伙人',
          tags: [TAGS[i % TAGS.length], TAGS[(i * 7) % TAGS.length]],
          phone: `1380000${String(i).padStart(4, '0')}`,
        }),
      });
      if (!res.ok) throw new Error(`people.create answered ${res.status}`);
      await res.arrayBuffer();
    }
  };
  await Promise.all(Array.from({ length: 8 }, worker));
  console.log(`seeded ${CONTACTS} contacts in ${((performance.now() - t0) / 1000).toFixed(1)} s`);

  // Service leg.
  const serviceTimes = [];
  let listBytes = 0;
  for (let i = 0; i < SERVICE_CALLS; i += 1) {
    const s = performance.now();
    const res = await fetch(`${service.url}/api/v1/business/people.list`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: '{}',
    });
    listBytes = (await res.arrayBuffer()).byteLength;
    serviceTimes.push(performance.now() - s);
  }

  // Back-end leg and page legs, on one signed-in page.
  const client = await startClient({ apiUrl: service.url });
  cleanups.push(() => client.stop());
  const browser = await openBrowser();
  cleanups.push(() => browser.close());
  const page = browser.page;
  await openSignedIn(page, client, ADMIN);

  const bridgeTimes = await page.evaluate(async (n) => {
    const out = [];
    for (let i = 0; i < n; i += 1) {
      const s = performance.now();
      await window.corvane.ListPeople();
      out.push(performance.now() - s);
    }
    return out;
  }, SERVICE_CALLS);

  // The same call split: until the shell's answer starts (service and back
  // end at work), then until the body is read and parsed by the page.
  const split = await page.evaluate(async (n) => {
    const token = new URLSearchParams(window.location.search).get('token');
    const head = [];
    const body = [];
    for (let i = 0; i < n; i += 1) {
      const s = performance.now();
      const res = await fetch('/bridge/ListPeople', { method: 'POST', headers: { 'X-Corvane-Token': token } });
      const h = performance.now();
      const text = await res.text();
      const b = performance.now();
      JSON.parse(text);
      head.push(h - s);
      body.push(performance.now() - h);
      void b;
    }
    return { head, body };
  }, SERVICE_CALLS);

  // Opening "#/people" from another page until the first row is on screen
  // (the frame after the rows were inserted).
  const opens = [];
  for (let i = 0; i < OPENS; i += 1) {
    // Away to a light page whose own loading has ended.
    await page.evaluate(() => {
      window.location.hash = '#/approvals';
    });
    await page.waitForFunction(() => !document.querySelector('.people-table') && !document.querySelector('[aria-busy="true"]'));
    await page.getByText('当前没有待处理申请').waitFor();
    opens.push(
      await page.evaluate(
        () =>
          new Promise((resolve) => {
            const start = performance.now();
            const check = () => {
              if (document.querySelector('.people-table tbody tr')) {
                requestAnimationFrame(() => resolve(performance.now() - start));
              } else {
                requestAnimationFrame(check);
              }
            };
            window.location.hash = '#/people';
            requestAnimationFrame(check);
          }),
      ),
    );
  }

  // Keystrokes: from the keydown to the frame after the rows changed.
  await page.evaluate(() => {
    window.__keystrokes = [];
    let started = 0;
    document.addEventListener('keydown', () => {
      started = performance.now();
    }, true);
    new MutationObserver(() => {
      if (!started) return;
      const t = started;
      started = 0;
      requestAnimationFrame(() => window.__keystrokes.push(performance.now() - t));
    }).observe(document.querySelector('.people-directory'), { childList: true, subtree: true, characterData: true });
  });
  const search = page.getByRole('searchbox', { name: '搜索联系人' });
  await search.click();
  for (let round = 0; round < KEYSTROKE_ROUNDS; round += 1) {
    for (const key of [String(1 + round), String(round), '9', 'Backspace', 'Backspace', 'Backspace']) {
      const before = await page.evaluate(() => window.__keystrokes.length);
      await page.keyboard.press(key);
      await page.waitForFunction((n) => window.__keystrokes.length > n, before, { timeout: 5000 }).catch(() => undefined);
    }
  }
  const keystrokes = await page.evaluate(() => window.__keystrokes);

  console.log(`People page with ${CONTACTS} contacts (127.0.0.1, headless Chromium, browser shell)`);
  console.log(`service  people.list (${(listBytes / 1024 / 1024).toFixed(2)} MiB): ${figures(serviceTimes)}`);
  console.log(`back end ListPeople through the bridge, from the page (service included): ${figures(bridgeTimes)}`);
  console.log(`  of which until the answer starts (service + back end): ${figures(split.head)}`);
  console.log(`  of which reading and parsing the answer in the page: ${figures(split.body)}`);
  console.log(`page     "#/people" opened → first rows painted (bridge call included): ${figures(opens)}`);
  console.log(`page     keystroke in the search box → rows repainted: ${figures(keystrokes)}`);
} finally {
  for (const fn of cleanups.reverse()) {
    try {
      await fn();
    } catch {
      // keep ending the others
    }
  }
  fs.rmSync(work, { recursive: true, force: true });
}
