// The browser game's download and start-up, measured in headless Chromium
// under network emulation: the bytes that come before the first drawn main
// menu, and the time to that menu, on a first visit and on a second one, at
// 9 Mbps / 60 ms and at 1.6 Mbps / 150 ms. A benchmark, not a test: it prints
// the figures and writes docs/web-performance.md with them beside the figures
// kept in bench/web/before.json (the browser build before it was split,
// compressed and cached), against the aims.
//
// Then Lighthouse (pinned in bench/web/package.json, installed by npm ci on
// first use), mobile preset, on the site as `make serve` serves it: its
// Performance score, total blocking time and longest main-thread task.
//
// node bench/web/load_bench.mjs [--site DIR] [--doc FILE]
// node bench/web/load_bench.mjs --measure-before DIR --server FILE
//   measures an older build (DIR with its index.html, served by its own
//   serve.py FILE) and keeps the figures in bench/web/before.json.
// node bench/web/load_bench.mjs --lighthouse-before DIR --server FILE [--what TEXT]
//   the same for Lighthouse alone, kept beside them.

import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const require = createRequire(path.join(root, 'tests', 'web', 'package.json'));
const { chromium } = require('playwright-core');

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const BEFORE_FILE = path.join(here, 'before.json');
const PROFILES = [
  { name: '9 Mbps / 60 ms', mbps: 9, latency: 60 },
  { name: '1.6 Mbps / 150 ms', mbps: 1.6, latency: 150 },
];
// What the browser build aims for.
const AIMS = { bytesBeforeMenu: 2.5e6, firstVisitMs: { '9 Mbps / 60 ms': 3000, '1.6 Mbps / 150 ms': 12000 }, secondVisitMs: 1000 };
const MENU_TIMEOUT_MS = 180000;
// Lighthouse's aims for the phone: its Performance score and blocking time.
const LIGHTHOUSE_AIMS = { score: 85, tbtMs: 300, longestTaskMs: 200 };
const LIGHTHOUSE_RUNS = 3;

// Lighthouse from bench/web's own node_modules, installed from its lock file
// the first time.
async function lighthouse() {
  if (!fs.existsSync(path.join(here, 'node_modules', 'lighthouse'))) {
    const r = spawnSync('npm', ['ci', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: here, stdio: 'inherit' });
    if (r.status !== 0) throw new Error('npm ci in bench/web failed');
  }
  return import('./lighthouse.mjs');
}

function findChromium() {
  if (process.env.TG_CHROMIUM) return process.env.TG_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  throw new Error('no chromium on PATH (TG_CHROMIUM names one)');
}

// Starts a server script and waits for the address it prints.
function serve(script, dir, port) {
  const child = spawn('python3', [script, dir, '--port', String(port), ...(args['measure-before'] ? ['--local'] : [])],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('the server did not start: ' + out)), 10000);
    const seen = (d) => {
      out += d;
      const m = /(http:\/\/(?:127\.0\.0\.1|localhost):\d+\/)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[1].replace('localhost', '127.0.0.1'), stop: () => child.kill() });
      }
    };
    child.stdout.on('data', seen);
    child.stderr.on('data', seen);
    child.on('exit', (code) => reject(new Error(`the server ended (${code}): ${out}`)));
  });
}

// One visit: bytes received before the menu was drawn, and the time to it.
async function visit(page, cdp, url, reload) {
  const finished = [];
  const onFinished = (e) => finished.push({ at: Date.now(), bytes: e.encodedDataLength });
  cdp.on('Network.loadingFinished', onFinished);
  if (reload) await page.reload({ waitUntil: 'commit' });
  else await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.Module && Module.menuDrawnAt, null, { timeout: MENU_TIMEOUT_MS, polling: 50 });
  const { menuMs, menuAt } = await page.evaluate(() => ({ menuMs: Module.menuDrawnAt, menuAt: performance.timeOrigin + Module.menuDrawnAt }));
  // Requests that finished by the time the menu was drawn (with a little
  // slack for the message to arrive).
  await page.waitForTimeout(200);
  cdp.off('Network.loadingFinished', onFinished);
  const bytes = finished.filter((f) => f.at <= menuAt + 50).reduce((a, f) => a + f.bytes, 0);
  return { menuMs, bytes };
}

async function measure(url, executablePath, isNewBuild) {
  const results = [];
  for (const profile of PROFILES) {
    const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-bench-'));
    const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    const context = await chromium.launchPersistentContext(userDataDir, {
      executablePath, args: flags, headless: true, viewport: { width: 1280, height: 768 },
    });
    try {
      const page = context.pages()[0] || await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      const throughput = profile.mbps * 1e6 / 8;  // bytes per second
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: profile.latency, downloadThroughput: throughput, uploadThroughput: throughput / 2,
      });
      const first = await visit(page, cdp, url, false);
      // The new build keeps an offline copy once the rest of the pack is in.
      if (isNewBuild)
        await page.waitForFunction(() => Module.offlineReady && !Module.restPending, null, { timeout: MENU_TIMEOUT_MS, polling: 100 });
      else
        await page.waitForTimeout(500);
      const second = await visit(page, cdp, url, true);
      results.push({ profile: profile.name, first, second });
      console.log(`${profile.name}: first visit ${fmtBytes(first.bytes)} before the menu, menu at ${fmtMs(first.menuMs)}; ` +
        `second visit ${fmtBytes(second.bytes)}, menu at ${fmtMs(second.menuMs)}`);
    } finally {
      await context.close();
      fs.rmSync(userDataDir, { recursive: true, force: true });
    }
  }
  return results;
}

const fmtBytes = (n) => `${(n / 1e6).toFixed(2)} MB`;
const fmtMs = (ms) => `${(ms / 1000).toFixed(2)} s`;

function table(before, after) {
  const rows = [];
  const find = (list, name) => (list || []).find((r) => r.profile === name);
  const aim = (ok) => (ok ? 'met' : 'missed');
  for (const p of PROFILES) {
    const b = find(before && before.results, p.name), a = find(after, p.name);
    const cell = (r, f) => (r ? f(r) : 'n/a');
    rows.push(`| ${p.name}, first visit: bytes before the menu | ${cell(b, (r) => fmtBytes(r.first.bytes))} | ${cell(a, (r) => fmtBytes(r.first.bytes))} | at most ${fmtBytes(AIMS.bytesBeforeMenu)}: ${cell(a, (r) => aim(r.first.bytes <= AIMS.bytesBeforeMenu))} |`);
    rows.push(`| ${p.name}, first visit: time to the menu | ${cell(b, (r) => fmtMs(r.first.menuMs))} | ${cell(a, (r) => fmtMs(r.first.menuMs))} | under ${fmtMs(AIMS.firstVisitMs[p.name])}: ${cell(a, (r) => aim(r.first.menuMs < AIMS.firstVisitMs[p.name]))} |`);
    rows.push(`| ${p.name}, second visit: bytes before the menu | ${cell(b, (r) => fmtBytes(r.second.bytes))} | ${cell(a, (r) => fmtBytes(r.second.bytes))} | no pack bytes: ${cell(a, (r) => aim(r.second.bytes < 65536))} |`);
    rows.push(`| ${p.name}, second visit: time to the menu | ${cell(b, (r) => fmtMs(r.second.menuMs))} | ${cell(a, (r) => fmtMs(r.second.menuMs))} | under ${fmtMs(AIMS.secondVisitMs)}: ${cell(a, (r) => aim(r.second.menuMs < AIMS.secondVisitMs))} |`);
  }
  return rows.join('\n');
}

function lighthouseTable(before, after) {
  const cell = (r, f) => (r ? f(r) : 'n/a');
  const ms = (v) => `${v} ms`;
  const aim = (ok) => (ok ? 'met' : 'missed');
  return [
    `| Performance score (median of ${LIGHTHOUSE_RUNS}) | ${cell(before, (r) => `${r.score} (${r.runs.join(', ')})`)} | ${cell(after, (r) => `${r.score} (${r.runs.join(', ')})`)} | at least ${LIGHTHOUSE_AIMS.score}: ${cell(after, (r) => aim(r.score >= LIGHTHOUSE_AIMS.score))} |`,
    `| total blocking time | ${cell(before, (r) => ms(r.tbtMs))} | ${cell(after, (r) => ms(r.tbtMs))} | under ${ms(LIGHTHOUSE_AIMS.tbtMs)}: ${cell(after, (r) => aim(r.tbtMs < LIGHTHOUSE_AIMS.tbtMs))} |`,
    `| longest main-thread task | ${cell(before, (r) => ms(r.longestTaskMs))} | ${cell(after, (r) => ms(r.longestTaskMs))} | under ${ms(LIGHTHOUSE_AIMS.longestTaskMs)}: ${cell(after, (r) => aim(r.longestTaskMs < LIGHTHOUSE_AIMS.longestTaskMs))} |`,
    `| largest contentful paint | ${cell(before, (r) => ms(r.lcpMs))} | ${cell(after, (r) => ms(r.lcpMs))} | |`,
  ].join('\n');
}

function writeDoc(file, before, after, site, lh) {
  const sizes = fs.readdirSync(site).filter((f) => !/\.(br|gz)$/.test(f)).sort().map((f) => {
    const plain = fs.statSync(path.join(site, f)).size;
    const br = fs.existsSync(path.join(site, f + '.br')) ? fs.statSync(path.join(site, f + '.br')).size : plain;
    return `| \`${f.replace(/\.[0-9a-f]{12}\./, '.HASH.')}\` | ${plain} | ${Math.min(br, plain)} |`;
  }).join('\n');
  const text = `# The browser game's download and start-up

Measured by \`make bench-web\` (\`bench/web/load_bench.mjs\`): headless Chromium
under its network emulation (download at the rate named, the latency added to
every request), on this machine's CPU with software WebGL. "Before the menu"
counts every byte received until the first drawn main menu (page, script,
WebAssembly, pack), as sent on the wire. A second visit is a reload in the same
browser. Wall-clock figures vary from run to run and machine to machine; the
byte counts do not.

Before: ${before ? before.what : 'not measured'}.
After: this tree's \`build/web/site\` served by \`platforms/web/serve.py\` (${new Date().toISOString().slice(0, 10)}).

| figure | before | after | aim |
|---|---|---|---|
${table(before, after)}

## Lighthouse

Lighthouse ${lh.after ? lh.after.version : ''} (npm, pinned in \`bench/web/package.json\`), its mobile
preset (a mid-range phone's CPU and a slow 4G link, simulated from a trace
taken in Debian's Chromium, software WebGL), on the site as \`make serve\`
serves it. Its phone is held upright (412x823), so it sees the game paused
under the message to turn the device, after the start. Task times are
Lighthouse's, four times what this machine took. The score moves with how
busy this machine is while it runs (load average ${lh.load} over its 15 cores
this time); the median of ${LIGHTHOUSE_RUNS} runs is kept.

Before: ${lh.before ? lh.before.what : 'not measured'}.

| figure | before | after | aim |
|---|---|---|---|
${lighthouseTable(lh.before, lh.after)}

## What the site holds

The main menu's part of the pack comes with the script and the WebAssembly;
the rest of the pack streams in behind the menu. Sizes in bytes, and as sent
with Brotli (hashed names shown as HASH):

| file | bytes | as Brotli |
|---|---|---|
${sizes}
`;
  fs.writeFileSync(file, text);
}

async function main() {
  const executablePath = findChromium();
  if (args['measure-before']) {
    const dir = path.resolve(args['measure-before']);
    const server = await serve(path.resolve(args.server), dir, 0);
    try {
      const results = await measure(`${server.url}index.html`, executablePath, false);
      const what = args.what || `the browser build of ${dir}, served by its own server`;
      fs.writeFileSync(BEFORE_FILE, JSON.stringify({ what, measured: new Date().toISOString(), results }, null, 2) + '\n');
      console.log(`kept in ${path.relative(root, BEFORE_FILE)}`);
    } finally {
      server.stop();
    }
    return;
  }
  if (args['lighthouse-before']) {
    const dir = path.resolve(args['lighthouse-before']);
    const server = await serve(path.resolve(args.server), dir, 0);
    try {
      const { lighthouseMedian } = await lighthouse();
      const figures = await lighthouseMedian(`${server.url}index.html`, executablePath, LIGHTHOUSE_RUNS);
      const kept = fs.existsSync(BEFORE_FILE) ? JSON.parse(fs.readFileSync(BEFORE_FILE, 'utf8')) : {};
      kept.lighthouse = { what: args.what || `the browser build of ${dir}`, measured: new Date().toISOString(), ...figures };
      fs.writeFileSync(BEFORE_FILE, JSON.stringify(kept, null, 2) + '\n');
      console.log(`Lighthouse before: ${JSON.stringify(figures)}; kept in ${path.relative(root, BEFORE_FILE)}`);
    } finally {
      server.stop();
    }
    return;
  }
  const site = path.resolve(root, args.site || 'build/web/site');
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error(`no site in ${site}: run make web first`);
  const server = await serve(path.join(root, 'platforms', 'web', 'serve.py'), site, 0);
  let after, lhAfter;
  try {
    after = await measure(`${server.url}index.html`, executablePath, true);
    const { lighthouseMedian } = await lighthouse();
    lhAfter = await lighthouseMedian(`${server.url}index.html`, executablePath, LIGHTHOUSE_RUNS);
    console.log(`Lighthouse ${lhAfter.version}: Performance ${lhAfter.score} (${lhAfter.runs.join(', ')}), ` +
      `total blocking time ${lhAfter.tbtMs} ms, longest task ${lhAfter.longestTaskMs} ms, LCP ${lhAfter.lcpMs} ms`);
  } finally {
    server.stop();
  }
  const before = fs.existsSync(BEFORE_FILE) ? JSON.parse(fs.readFileSync(BEFORE_FILE, 'utf8')) : null;
  const doc = path.resolve(root, args.doc || 'docs/web-performance.md');
  writeDoc(doc, before, after, site,
    { before: before && before.lighthouse, after: lhAfter, load: os.loadavg()[0].toFixed(0) });
  console.log(`written to ${path.relative(root, doc)}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
