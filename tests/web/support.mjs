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
  // Resolves once the server has ended and its port is free again.
  const ended = new Promise((done) => child.on('exit', done));
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const at = /^ {2}at (\S+)$/m.exec(out);
      if (at) resolve({ url: at[1], stop: () => { child.kill(); return ended; } });
    });
    child.on('exit', (code) => reject(new Error(`serve.py ended (${code}): ${errors}`)));
  });
}

// Chromium's flags for the tests: no network of its own, no sandbox as root.
export function chromiumFlags() {
  const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  return flags;
}

// Presses a platform control or a game-drawn button by name with the mouse,
// held over a few updates (the game looks at the pointer once an update),
// and waits for the updates after it.
export async function pressControl(page, name, { waitFor }) {
  const s = await page.evaluate(() => window.tillgroveState());
  const at = s.controls[name] || s.buttons[name];
  if (!at) throw new Error(`"${name}" is not on screen (state ${JSON.stringify(s)})`);
  const r = await page.evaluate(() => { const b = document.getElementById('canvas').getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height }; });
  const x = r.left + at[0] * r.width / s.viewport[0], y = r.top + at[1] * r.height / s.viewport[1];
  await page.mouse.move(x, y);
  await page.mouse.down();
  await waitFor(`updates with ${name} pressed`, (st) => st.updates >= s.updates + 3);
  await page.mouse.up();
  await waitFor(`updates after ${name}`, (st) => st.updates >= s.updates + 33);
}

// Runs a browser test's body: a thrown error is one failure (with what
// `explain` adds), `cleanUp` runs whatever happened, and the process ends
// with the summary line and its status.
export async function runBrowserTest(name, body, cleanUp, explain = () => {}) {
  try {
    await body();
  } catch (e) {
    results.failures++;
    console.log('FAIL ' + e.message);
    await explain();
  } finally {
    await cleanUp();
  }
  console.log(results.failures ? `${name}: ${results.failures} failed` : `${name}: passed`);
  process.exit(results.failures ? 1 : 0);
}
