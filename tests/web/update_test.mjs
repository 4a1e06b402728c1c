// Updates as a returning player meets them, in headless Chromium: version
// k runs; version k+1 is put up on the server; the running page finds it
// when the player comes back to it, and installs it in the background; the player starts the game again, and
// that start runs version k+1 at once: one clean switch, no fixed wait, no
// page of one version under another version's worker, and no copy of a
// version deleted while a page could still use it. TRIES times in a row, in
// one browser, the start times printed.
//
// node update_test.mjs [--web DIR] [--tries N]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { check, chromiumFlags, findChromium, must, results, runBrowserTest, serveSite } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const siteDir = path.join(path.resolve(root, args.web || 'build/web'), 'site');
const TRIES = Number(args.tries || 20);
const START_TIMEOUT_MS = 30000;  // a watchdog: a start that takes this long has hung
const LOOK_TIMEOUT_MS = 2000;  // a watchdog on one look at the page
const LOOK_EVERY_MS = 200;

// The next version of a site, as a new build makes it: a changed script
// under a new hashed name, and the page and worker that name it, each with
// its compressed copies. `version` is its 12 hex digits.
function makeNextVersion(from, to, version) {
  fs.cpSync(from, to, { recursive: true });
  const pageFile = path.join(to, 'index.html'), workerFile = path.join(to, 'sw.js');
  const page = fs.readFileSync(pageFile, 'utf8');
  const m = /var BUILD = (\{.*\});\n/.exec(page);
  const build = JSON.parse(m[1]);
  const oldScript = build.files.script.url, oldVersion = build.version;
  const newScript = oldScript.replace(/\.[0-9a-f]{12}\.js$/, `.${version}.js`);
  const code = Buffer.concat([fs.readFileSync(path.join(to, oldScript)), Buffer.from(`\n// version ${version}\n`)]);
  const write = (file, data) => {
    fs.writeFileSync(file, data);
    fs.writeFileSync(file + '.br', zlib.brotliCompressSync(data));
    fs.writeFileSync(file + '.gz', zlib.gzipSync(data));
  };
  write(path.join(to, newScript), code);
  for (const f of [oldScript, oldScript + '.br', oldScript + '.gz']) fs.rmSync(path.join(to, f));
  build.files.script = { url: newScript, size: code.length };
  build.version = version;
  write(pageFile, page.replace(m[0], `var BUILD = ${JSON.stringify(build)};\n`).replaceAll(oldVersion, version));
  write(workerFile, fs.readFileSync(workerFile, 'utf8').replaceAll(oldVersion, version).replace(oldScript, newScript));
  return { version, script: newScript };
}

async function main() {
  const executablePath = findChromium();
  must(executablePath && fs.existsSync(path.join(siteDir, 'index.html')), 'chromium and the built site are there');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-update-'));
  const profile = path.join(work, 'profile');
  // The server serves a link to the version on show; a new version goes up
  // by turning the link, as a deployment swaps its directory.
  const current = path.join(work, 'current');
  const show = (dir) => {
    fs.symlinkSync(dir, current + '.new');
    fs.renameSync(current + '.new', current);
  };
  show(siteDir);
  const site = await serveSite(current);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, args: chromiumFlags(), headless: true, viewport: { width: 1100, height: 760 },
  });
  const page = context.pages()[0] || await context.newPage();
  const logs = [], refused = [], errors = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('response', (r) => { if (r.status() >= 400) refused.push(`${r.status()} ${r.url()}`); });
  // The page's running version once its game has started, the version of
  // the worker that serves it, and the caches kept; null before (the worker
  // is asked nothing while the page may be switching, so the test adds no
  // work to the worker that is handing over).
  const look = () => page.evaluate((LOOK_TIMEOUT_MS) => {
    if (!window.Module || !Module.menuDrawnAt || !Module.tgHost || !navigator.serviceWorker.controller) return null;
    // A worker on its way out may not answer: null, and the next look asks again.
    const late = new Promise((answer) => setTimeout(() => answer(null), LOOK_TIMEOUT_MS));
    return Promise.race([late, navigator.serviceWorker.getRegistration().then((registration) => new Promise((answer) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => caches.keys().then((keys) => answer({
        version: Module.version, worker: e.data, 
        menuAt: performance.timeOrigin + Module.menuDrawnAt, offline: !!Module.offlineReady, caches: keys.sort() }));
      navigator.serviceWorker.controller.postMessage('tillgrove-version', [channel.port2]);
    }))]);
  }, LOOK_TIMEOUT_MS).catch(() => null);
  const until = async (what, test) => {
    const start = Date.now();
    let last = null;
    while (Date.now() - start < START_TIMEOUT_MS) {
      last = await look();
      if (last && test(last)) return last;
      await new Promise((r) => setTimeout(r, LOOK_EVERY_MS));
    }
    throw new Error(`timed out waiting for ${what}; last ${JSON.stringify(last)}`);
  };
  const times = [];
  await runBrowserTest('update test', async () => {
    await page.goto(`${site.url}index.html`);
    let now = await until('the first version offline', (x) => x.offline && x.worker === x.version);
    let running = now.version, dir = siteDir;
    for (let k = 1; k <= TRIES; k++) {
      // The next version goes up while this one runs.
      const nextDir = path.join(work, `v${k}`);
      const next = makeNextVersion(dir, nextDir, k.toString(16).padStart(12, 'a'));
      show(nextDir);
      const shown = dir;
      dir = nextDir;
      // The player comes back to the running page, which looks for a newer
      // version then and installs it beside itself; once its copy is whole
      // it serves the site, and the running page goes on with its own files.
      // Waited for by its own event: asking the worker in the meantime would
      // keep it busy, and a busy worker is not replaced.
      await page.evaluate((ms) => {
        window.tookOver = new Promise((done) => {
          navigator.serviceWorker.addEventListener('controllerchange', () => done(true), { once: true });
          setTimeout(() => done(false), ms);
        });
        document.dispatchEvent(new Event('visibilitychange'));
      }, START_TIMEOUT_MS);
      must(await page.evaluate(() => window.tookOver), `version ${next.version} installed and took over within ${START_TIMEOUT_MS / 1000} s`);
      now = await until(`version ${next.version} serving`, (x) => x.worker === next.version);
      check(now.version === running && now.caches.includes(`tillgrove-${running}`) && now.caches.includes(`tillgrove-${next.version}`),
        `try ${k}: ${next.version} installs while ${running} runs on, whose copy is kept (${now.caches})`);
      // The player starts again.
      const startsBefore = logs.filter((l) => /loading from/.test(l)).length;
      const at = Date.now();
      await page.reload({ waitUntil: 'commit' });
      now = await until(`version ${next.version} started`, (x) => x.version !== running);
      const ms = Math.round(now.menuAt - at);
      times.push(ms);
      const starts = logs.filter((l) => /loading from/.test(l)).length - startsBefore;
      check(now.version === next.version && now.worker === next.version && starts === 1,
        `try ${k}: the start after the update runs ${now.version} under its own worker, in one start, ` +
        `menu after ${ms} ms (${starts} game starts)`);
      // The older copy goes once this version keeps itself and no other page is open.
      now = await until('the older copy gone', (x) => x.offline && x.caches.length === 1);
      check(now.caches[0] === `tillgrove-${next.version}`, `try ${k}: only the new version's copy is kept (${now.caches})`);
      running = now.version;
      if (shown !== siteDir) fs.rmSync(shown, { recursive: true, force: true });
    }
    console.log(`start times after an update (ms): ${times.join(', ')}`);
    check(refused.length === 0 && errors.length === 0,
      `no file refused and no page error${refused.length + errors.length ? ': ' + [...refused, ...errors].join('; ') : ''}`);
  }, async () => {
    await context.close();
    await site.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }, async () => {
    if (times.length) console.log(`start times so far (ms): ${times.join(', ')}`);
    console.log('page log:\n  ' + logs.slice(-30).join('\n  '));
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
