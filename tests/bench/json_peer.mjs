// V8's JSON.parse + JSON.stringify over one answer file, as the yardstick for
// the client's answer path. Prints "MBps <figure>": answer bytes per second
// of CPU time (all of node's threads, as the C++ side counts its own), the
// median pass after warming up. CPU time keeps the figure steady on a
// machine that others share.
//   node json_peer.mjs ANSWER_FILE [PASSES]
import { readFileSync } from 'node:fs';

const text = readFileSync(process.argv[2], 'utf8');
const bytes = Buffer.byteLength(text);
const passes = Number(process.argv[3] ?? 10);
let out = '';
for (let i = 0; i < 3; i++) out = JSON.stringify(JSON.parse(text));
const times = [];
for (let i = 0; i < passes; i++) {
  const t = process.cpuUsage();
  out = JSON.stringify(JSON.parse(text));
  const d = process.cpuUsage(t);
  times.push((d.user + d.system) / 1e6);
}
times.sort((a, b) => a - b);
if (out.length === 0) process.exit(1);
console.log(`MBps ${(bytes / times[Math.floor(times.length / 2)] / 1e6).toFixed(1)}`);
