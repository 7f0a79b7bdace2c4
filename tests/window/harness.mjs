// What every real-window script here needs: a team service on a free
// loopback port, its own Xvfb, and the environment the window runs in.
// Every child started is pushed onto the caller's `children`, which the
// caller ends when it finishes.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';

export function lines(stream, onLine) {
  readline.createInterface({ input: stream }).on('line', onLine);
}

/** Starts `teamd` on a fresh database in `work` (its log beside it); resolves to its base URL. */
export function startTeamd(teamd, work, children) {
  const child = spawn(teamd, ['--listen', '127.0.0.1:0', '--db', path.join(work, 'teamd.db')], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  children.push(child);
  child.stderr.pipe(fs.createWriteStream(path.join(work, 'teamd.log')));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('corvane-teamd did not start')), 20_000);
    lines(child.stdout, (line) => {
      const m = line.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.once('exit', (code) => reject(new Error(`corvane-teamd exited with ${code}`)));
  });
}

/** Starts an Xvfb on a free display; resolves to the display name (":N"). */
export function startXvfb(children) {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  children.push(child);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), 20_000);
    child.stdio[3].on('data', (d) => {
      clearTimeout(timer);
      resolve(`:${String(d).trim()}`);
    });
    child.once('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

/**
 * The window's environment: a private home, the service at `base`, the page
 * script `script` run through the developer-tools hook, software rendering,
 * and no session bus at all, so no keyring on this machine: the window signs
 * in for this launch only (a configured bus that cannot be reached would be
 * a keyring failure instead).
 */
export function windowEnv({ display, home, runtime, base, script, extra = {} }) {
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_RUNTIME_DIR: runtime,
    CORVANE_API_URL: base,
    CORVANE_DEVTOOLS: '1',
    CORVANE_DEVTOOLS_SCRIPT: script,
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    LIBGL_ALWAYS_SOFTWARE: '1',
    ...extra,
  };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.CORVANE_CONFIG_FILE;
  return env;
}
