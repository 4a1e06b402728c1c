// What the browser tests share: their checks, finding Chromium, and waiting
// on the page's game state.
import { spawn, spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

export const results = { failures: 0 };

export function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) results.failures++;
  return ok;
}

export function must(ok, what) {
  if (!check(ok, what)) throw new Error(what);
}

// Chromium from TG_CHROMIUM or the PATH; null when there is none.
export function findChromium() {
  if (process.env.TG_CHROMIUM) return process.env.TG_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  return null;
}

// What every browser test starts Chromium with: headless, quiet, and without
// the sandbox where it runs as root (a CI machine).
export function chromiumFlags() {
  const flags = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  return flags;
}

// The game's state (window.tillgroveState) in the page that currentPage()
// gives (a test may open a new page as it goes), and waits on it.
export function gameState(currentPage, defaultTimeout) {
  const state = () => currentPage().evaluate(() => window.tillgroveState());
  const waitFor = async (what, test, timeout = defaultTimeout) => {
    const start = Date.now();
    let last;
    while (Date.now() - start < timeout) {
      last = await state();
      if (last.ready && test(last)) return last;
      await currentPage().waitForTimeout(25);
    }
    throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
  };
  const waitUpdates = async (n) => {
    const from = (await state()).updates;
    return waitFor(`${n} updates`, (x) => x.updates >= from + n);
  };
  return { state, waitFor, waitUpdates };
}

// Starts platforms/web/serve.py on a free port for the site in `dir`.
export function serveSite(dir, extra = []) {
  const child = spawn('python3', [path.join(root, 'platforms', 'web', 'serve.py'), dir, '--port', '0', ...extra],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const at = /^ {2}at (\S+)$/m.exec(out);
      if (at) resolve({ url: at[1], stop: () => child.kill() });
    });
    child.on('exit', (code) => reject(new Error(`serve.py ended (${code}): ${errors}`)));
  });
}
