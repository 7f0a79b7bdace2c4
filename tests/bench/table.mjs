// Runs each pair of benchmarks in turns and prints one Markdown table.
//   node tests/bench/table.mjs BUILD_DIR [json] [list] [window] [update]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const dir = process.argv[2];
const want = new Set(process.argv.slice(3));
const all = want.size === 0;
const rounds = Number(process.env.CORVANE_BENCH_ROUNDS ?? 3);
const rows = [];
const log = (m) => process.stderr.write(`bench: ${m}\n`);
const run = (cmd, args, opts = {}) =>
  execFileSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'inherit'], ...opts });
const median = (xs) => {
  const s = xs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN;
};
const f = (x, digits = 1) => (Number.isFinite(x) ? x.toFixed(digits) : '—');
const ratio = (ours, peer) => (Number.isFinite(ours) && Number.isFinite(peer) && peer > 0 ? `${(ours / peer).toFixed(2)}×` : '—');
const benchJson = (text) => JSON.parse(text).benchmarks.filter((b) => !b.error_occurred);

if (all || want.has('json')) {
  const work = mkdtempSync(join(tmpdir(), 'corvane-bench-'));
  try {
    const answer = join(work, 'answer.json');
    const exe = join(dir, 'src/business/business_decode_benchmark');
    run(exe, ['--write-answer', answer]);
    const ours = [];
    const peer = [];
    for (let i = 0; i < rounds; i++) {
      log(`json round ${i + 1}/${rounds}`);
      const b = benchJson(run(exe, ['--benchmark_format=json', '--benchmark_min_time=2', '--benchmark_filter=BM_PeopleListDecodeEncode']));
      ours.push(b[0].bytes_per_second / 1e6);
      peer.push(Number(/MBps ([\d.]+)/.exec(run('node', ['tests/bench/json_peer.mjs', answer]))[1]));
    }
    const o = median(ours);
    const p = median(peer);
    rows.push([`\`people.list\` answer of 10,000 people: decode + re-encode in the back end (MB/s of CPU time)`, f(o), `V8 \`JSON.parse\` + \`JSON.stringify\`: ${f(p)}`, ratio(o, p)]);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

if (all || want.has('list')) {
  const exe = join(dir, 'service/teamd_load');
  const env = { ...process.env, CORVANE_TEAMD_BINARY: join(dir, 'service/corvane-teamd') };
  const parse = (text, what) => {
    const line = text.split('\n').find((l) => l.startsWith(what));
    if (!line) return {};
    return {
      rps: Number(/([\d.]+) req\/s/.exec(line)[1]),
      p50: Number(/p50 +([\d.]+)/.exec(line)[1]),
      p99: Number(/p99 +([\d.]+)/.exec(line)[1]),
    };
  };
  log('list service, 1,000 people');
  const small = run(exe, ['1000', '4'], { env });
  const one = parse(small, 'people.list, 1 client');
  const many = parse(small, 'people.list, 16 clients');
  rows.push([`\`corvane-teamd\` \`people.list\` with 1,000 people, 1 client`, `${f(one.rps)} answers/s, p50 ${f(one.p50)} ms`, '—', '—']);
  rows.push([`\`corvane-teamd\` \`people.list\` with 1,000 people, 16 clients`, `${f(many.rps)} answers/s, p99 ${f(many.p99)} ms`, '—', '—']);
  log('list service, 10,000 people');
  const big = run(exe, ['10000', '4'], { env });
  const b1 = parse(big, 'people.list, 1 client');
  rows.push([`\`corvane-teamd\` \`people.list\` with 10,000 people, 1 client`, `${f(b1.p50)} ms per answer (p50), ${f(b1.rps)} answers/s`, '—', '—']);
}

if (all || want.has('window')) {
  log('window cold start and memory (corvane and the bare window in turns)');
  const out = run('tests/bench/window_pair.sh', [
    join(dir, 'src/app/corvane'), join(dir, 'bench/bare_window'), join(dir, 'service/corvane-teamd'), String(Math.max(rounds, 5)),
  ]);
  const get = (who, key) =>
    out.split('\n').filter((l) => l.startsWith(`${who} `)).map((l) => Number(new RegExp(`${key} (\\d+)`).exec(l)?.[1]));
  const cs = get('corvane', 'start_ms');
  const bs = get('bare', 'start_ms');
  const cm = get('corvane', 'pss_kb').map((k) => k / 1024);
  const bm = get('bare', 'pss_kb').map((k) => k / 1024);
  const cu = get('corvane', 'anon_kb').map((k) => k / 1024);
  const bu = get('bare', 'anon_kb').map((k) => k / 1024);
  rows.push([`cold start, exec → first service request (ms, median; min–max)`, `${f(median(cs), 0)} (${f(Math.min(...cs), 0)}–${f(Math.max(...cs), 0)})`,
    `bare GTK + WebKitGTK window: ${f(median(bs), 0)} (${f(Math.min(...bs), 0)}–${f(Math.max(...bs), 0)})`, ratio(median(cs), median(bs))]);
  rows.push([`memory after the first screen (PSS, program + WebKit processes, MB)`, f(median(cm), 0), `bare window: ${f(median(bm), 0)}`, ratio(median(cm), median(bm))]);
  rows.push([`memory after the first screen (anonymous pages only, program + WebKit processes, MB)`, f(median(cu), 0), `bare window: ${f(median(bu), 0)}`, ratio(median(cu), median(bu))]);
}

if (all || want.has('update')) {
  log('update download + verify beside curl | sha256sum');
  const b = benchJson(run(join(dir, 'src/updater/tests/updater_bench'), [
    '--benchmark_format=json', '--benchmark_filter=BM_DownloadBesideCurl',
  ]))[0];
  if (b) {
    rows.push([`update download + hash + flush to disk of a 256 MiB image over loopback HTTPS (MB/s)`, f(b.fetch_MBps), `\`curl\` \\| \`sha256sum\`: ${f(b.curl_sha256sum_MBps)}`, ratio(b.fetch_MBps, b.curl_sha256sum_MBps)]);
    rows.push([`update download + whole verification (signature, extraction, app checks) (MB/s)`, f(b.download_verify_MBps), `\`curl\` \\| \`sha256sum\`: ${f(b.curl_sha256sum_MBps)}`, ratio(b.download_verify_MBps, b.curl_sha256sum_MBps)]);
  } else {
    rows.push(['update download + verify', 'failed', '—', '—']);
  }
}

const load = run('cat', ['/proc/loadavg']).split(' ').slice(0, 3).join(' ');
console.log(`Corvane benchmarks (${new Date().toISOString()}, Release build, ${rounds} rounds in turns, load average ${load})\n`);
console.log('| What | Corvane | Peer on the same machine, same run | Ratio (ours / peer) |');
console.log('|---|---|---|---|');
for (const r of rows) console.log(`| ${r.join(' | ')} |`);
