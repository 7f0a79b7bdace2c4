// Prints the size of the built script and style sheet, raw and gzip-compressed.
// A figure for tracking, not a check: it never fails on a size.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const assets = new URL('../dist/assets/', import.meta.url).pathname;
let files;
try {
  files = readdirSync(assets).sort();
} catch {
  console.error('dist/assets is missing: run `npm run build` first');
  process.exit(1);
}
for (const name of files) {
  const data = readFileSync(join(assets, name));
  const gzip = gzipSync(data, { level: 9 }).length;
  console.log(`${name.padEnd(28)} raw ${String(data.length).padStart(8)} B   gzip ${String(gzip).padStart(7)} B`);
}
