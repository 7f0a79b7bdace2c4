// A keyring that has to ask the person (to create or unlock it) before it
// keeps the session: the remembered sign-in waits for the answer, well past
// the short bound that catches a keyring that hangs, and the form stays busy
// all the while.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  ADMIN,
  bootstrap,
  flow,
  frame,
  repoRoot,
  scratchDir,
  signInThroughForm,
  stack,
  startUntil,
  stopProcess,
} from '../lib/harness.mjs';

// Longer than the 5 s a keyring call may take without a prompt.
const ANSWER_AFTER_MS = 6_000;

// A session bus of its own on which nothing can be activated: only the
// prompting keyring serves the Secret Service there.
async function privateBus(t) {
  const dir = scratchDir('bus');
  const config = path.join(dir, 'bus.conf');
  fs.writeFileSync(
    config,
    '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n' +
      ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n' +
      `<busconfig><type>session</type><listen>unix:dir=${dir}</listen>` +
      '<policy context="default"><allow send_destination="*" eavesdrop="true"/>' +
      '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n',
  );
  const bus = startUntil('/usr/bin/dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    env: process.env,
    pattern: /^(unix:\S+)$/m,
    what: 'dbus-daemon',
  });
  t.after(() => stopProcess(bus.child));
  return (await bus.ready)[1];
}

// Resolves with the first line of the process's standard output matching
// `pattern`.
function lineOf(started, pattern, timeoutMs = 15_000) {
  return new Promise((resolve, reject) => {
    const check = () => {
      const m = started.output.stdout.match(pattern);
      if (m) {
        clearTimeout(timer);
        resolve(m[0]);
      }
      return m;
    };
    const timer = setTimeout(() => reject(new Error(`no line ${pattern}\n${started.describe()}`)), timeoutMs);
    if (!check()) started.listeners.push(check);
  });
}

flow('a keyring prompt answered after six seconds completes the remembered sign-in', async (t) => {
  const address = await privateBus(t);
  // python3-gi is Debian's; the interpreter is named so that another python3
  // on PATH is not taken.
  const keyring = startUntil('/usr/bin/python3', [path.join(repoRoot, 'tests/e2e/lib/prompting-secret-service.py')], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
    pattern: /^ready$/m,
    what: 'the prompting Secret Service',
  });
  t.after(() => stopProcess(keyring.child));
  await keyring.ready;

  const { page, client } = await stack(t, {
    setup: (base) => bootstrap(base),
    client: (base) => ({ apiUrl: base, env: { DBUS_SESSION_BUS_ADDRESS: address } }),
  });
  await page.goto(client.url);
  await page.getByRole('heading', { name: '登录Corvane' }).waitFor();

  await signInThroughForm(page, ADMIN.username, ADMIN.password, { remember: true });
  await lineOf(keyring, /^prompt shown$/m);
  await new Promise((resolve) => setTimeout(resolve, ANSWER_AFTER_MS));

  // Still waiting for the person: nothing reported, nothing editable.
  assert.equal(await page.getByRole('alert').count(), 0, 'no failure while the prompt is open');
  const busy = page.getByRole('button', { name: '登录中…' });
  assert.equal(await busy.count(), 1, 'the form is busy while the prompt is open');
  assert.equal(await busy.isDisabled(), true);
  assert.equal(await page.getByLabel('用户名', { exact: true }).isDisabled(), true);
  assert.equal(await frame(page).count(), 0);

  keyring.child.kill('SIGUSR1');
  assert.match(await lineOf(keyring, /^item stored .*$/m), /^item stored com\.corvane\.client\.endpoint\.[0-9a-f]{32}$/);
  await frame(page).waitFor();
  assert.equal(await page.getByRole('alert').count(), 0);
});
