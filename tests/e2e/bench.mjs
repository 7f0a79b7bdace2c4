// Figures for the browser shell, printed, never asserted:
//   - cold start: from exec of `corvane --serve` to the team service logging
//     the page's first GET /api/v1/setup/status (median of 10; the browser
//     is already running, the page is loaded afresh each time);
//   - bound-call round trip of GetDatabaseStatus from the page through
//     window.corvane (median and p99; one call at a time, and 16 at once);
//   - raw and gzip sizes of the served script and style sheet.
//
//   node tests/e2e/bench.mjs      (binaries in ${CORVANE_BUILD_DIR:-build})
//
// Everything runs on 127.0.0.1 with free ports, on a fresh database and a
// private HOME, and is ended before the script returns.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-bench-'));
process.env.CORVANE_E2E_WORK = work;
const { openBrowser, servesInterface, startClient, startTeamd } = await import('./lib/harness.mjs');

const COLD_STARTS = 10;
const SEQUENTIAL_CALLS = 500;
const CONCURRENT = 16;
const CONCURRENT_ROUNDS = 60;

function quantile(sorted, q) {
  if (sorted.length === 0) return NaN;
  const i = Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1);
  return sorted[Math.max(0, i)];
}

function summary(samples) {
  const s = [...samples].sort((a, b) => a - b);
  return { median: quantile(s, 0.5), p99: quantile(s, 0.99), n: s.length };
}

const ms = (v) => `${v.toFixed(2)} ms`;
const kib = (v) => `${(v / 1024).toFixed(1)} KiB`;

const cleanups = [];
try {
  const service = await startTeamd();
  cleanups.push(() => service.stop());
  const browser = await openBrowser();
  cleanups.push(() => browser.close());

  // Cold start.
  const cold = [];
  const ready = [];
  for (let i = 0; i < COLD_STARTS; i += 1) {
    const seen = service.requests().filter((r) => r.path === '/api/v1/setup/status').length;
    const started = performance.now();
    const client = await startClient({ apiUrl: service.url });
    ready.push(performance.now() - started);
    const page = await browser.context.newPage();
    await page.goto(client.url);
    await new Promise((resolve, reject) => {
      const deadline = setTimeout(() => reject(new Error('no GET /api/v1/setup/status within 30 s')), 30_000);
      const poll = () => {
        if (service.requests().filter((r) => r.path === '/api/v1/setup/status').length > seen) {
          clearTimeout(deadline);
          resolve();
        } else {
          setTimeout(poll, 1);
        }
      };
      poll();
    });
    cold.push(performance.now() - started);
    await page.close();
    if (i === 0 && !(await servesInterface(client))) {
      throw new Error('corvane serves no interface: the frontend was not built into this binary');
    }
    await client.stop();
  }

  // Round trips, on one client and page.
  const client = await startClient({ apiUrl: service.url });
  cleanups.push(() => client.stop());
  const page = await browser.context.newPage();
  await page.goto(client.url);
  await page.waitForFunction(() => typeof window.corvane?.GetDatabaseStatus === 'function');
  const trips = await page.evaluate(
    async ({ sequential, concurrent, rounds }) => {
      const call = async () => {
        const t0 = performance.now();
        await window.corvane.GetDatabaseStatus();
        return performance.now() - t0;
      };
      for (let i = 0; i < 20; i += 1) await call(); // warm-up
      const one = [];
      for (let i = 0; i < sequential; i += 1) one.push(await call());
      const many = [];
      for (let r = 0; r < rounds; r += 1) {
        many.push(...(await Promise.all(Array.from({ length: concurrent }, call))));
      }
      return { one, many };
    },
    { sequential: SEQUENTIAL_CALLS, concurrent: CONCURRENT, rounds: CONCURRENT_ROUNDS },
  );

  // Sizes of what the page loads.
  const html = await (await fetch(client.url)).text();
  const assets = [...html.matchAll(/(?:src|href)="((?:\.\/|\/)assets\/[^"]+\.(js|css))"/g)];
  const sizes = [];
  for (const [, assetPath, kind] of assets) {
    const body = Buffer.from(await (await fetch(new URL(assetPath, client.url))).arrayBuffer());
    sizes.push({ kind, assetPath, raw: body.length, gzip: zlib.gzipSync(body, { level: 9 }).length });
  }

  const c = summary(cold);
  const one = summary(trips.one);
  const many = summary(trips.many);
  console.log('Browser shell figures (127.0.0.1, headless Chromium)');
  console.log(`cold start to first GET /api/v1/setup/status: median ${ms(c.median)} of ${c.n} ` +
    `(min ${ms(Math.min(...cold))}, max ${ms(Math.max(...cold))}; ` +
    `shell printed its address after a median ${ms(summary(ready).median)})`);
  console.log(`GetDatabaseStatus round trip, 1 at a time: median ${ms(one.median)}, p99 ${ms(one.p99)} (n=${one.n})`);
  console.log(`GetDatabaseStatus round trip, ${CONCURRENT} at once: median ${ms(many.median)}, p99 ${ms(many.p99)} (n=${many.n}; ` +
    'the browser opens at most 6 connections to one HTTP/1.1 origin, so some calls queue)');
  for (const s of sizes) {
    const label = s.kind === 'js' ? 'script' : 'style sheet';
    console.log(`${label} ${s.assetPath}: ${s.raw} bytes raw (${kib(s.raw)}), ${s.gzip} bytes gzip (${kib(s.gzip)})`);
  }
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
