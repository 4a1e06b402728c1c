// The browser game end to end in headless Chromium: the page loads, the
// main menu comes up, a tractor is bought in the shop by touch, a quick pull
// is driven with the throttle held by one finger (and the clutch touched by a
// second), the result board shows, and after a reload the tractor is still
// owned. The same inputs then go through the headless runner: the pull must
// reach the same distance, since both hosts update in fixed 1/60 s steps.
//
// node browser_test.mjs [--web DIR] [--native DIR] [--out DIR]

import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const webDir = path.resolve(root, args.web || 'build-web');
const nativeDir = path.resolve(root, args.native || 'build');
const outDir = path.resolve(root, args.out || path.join(webDir, 'screenshots'));

const LAYOUT_W = 1280, LAYOUT_H = 768;
const SEED = 4242;
const MODE = { GARAGE: 0, RACESELECTION: 1, RACE: 2, MAINMENU: 3, SERVICE: 4, SHOP: 5 };
const RESULTS_COUNT = 4;  // rows of the result board
const DOWNLOAD_LIMIT = 15 * 1024 * 1024;  // bytes
const MENU_BUDGET_MS = 3000;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
}
function must(ok, what) {
  if (!check(ok, what)) throw new Error(what);
}

// Serves the build and counts what it sends, so the download is measured as
// the browser took it.
function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png' };
  const sent = new Map();
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const body = fs.readFileSync(file);
    sent.set(name, (sent.get(name) || 0) + body.length);
    res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, sent, port: server.address().port })));
}

// Users' browsers live in different places: a setting first, then PATH.
function findChromium() {
  if (process.env.TG_CHROMIUM) return process.env.TG_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  return null;
}

async function main() {
  for (const f of ['index.html', 'tillgrove.js', 'tillgrove.wasm', 'tillgrove.data'])
    must(fs.existsSync(path.join(webDir, f)), `the build has ${f}`);
  const executablePath = findChromium();
  must(executablePath, 'chromium found on PATH');
  fs.mkdirSync(outDir, { recursive: true });
  for (const f of fs.readdirSync(outDir)) if (f.endsWith('.png')) fs.rmSync(path.join(outDir, f));

  const { server, sent, port } = await serve(webDir);
  const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-chromium-'));
  // A landscape tablet-sized window that is not the layout's shape: the
  // canvas must keep 1280x768's proportions inside it.
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath, args: flags, headless: true,
    viewport: { width: 1100, height: 760 }, hasTouch: true, isMobile: false,
  });
  const page = context.pages()[0] || await context.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('page error: ' + e.message));
  const cdp = await context.newCDPSession(page);
  // The touches the page saw, for a failure's report.
  await page.addInitScript(() => {
    window.touchLog = [];
    for (const type of ['touchstart', 'touchend', 'touchcancel']) {
      document.addEventListener(type, (e) => {
        window.touchLog.push(`${type} changed ${[...e.changedTouches].map((t) => `${t.identifier}@${Math.round(t.clientX)},${Math.round(t.clientY)}`)} ` +
          `down ${[...e.touches].map((t) => t.identifier)} on ${e.target.id || e.target.nodeName}`);
        if (window.touchLog.length > 30) window.touchLog.shift();
      }, { capture: true, passive: true });
    }
  });

  const state = () => page.evaluate(() => window.tillgroveState());
  const waitFor = async (what, test, timeout = 20000) => {
    const start = Date.now();
    let last;
    while (Date.now() - start < timeout) {
      last = await state();
      if (last.ready && test(last)) return last;
      await page.waitForTimeout(25);
    }
    throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
  };
  const waitUpdates = async (n) => {
    const from = (await state()).updates;
    return waitFor(`${n} updates`, (s) => s.updates >= from + n);
  };
  const canvasBox = () => page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  // Layout units to page coordinates over the canvas.
  const toPage = (box, lx, ly) => ({ x: box.left + lx * box.width / LAYOUT_W, y: box.top + ly * box.height / LAYOUT_H });
  // Drawing-buffer pixels (as the hook reports controls) to layout units.
  const toLayout = (s, px, py) => [px * LAYOUT_W / s.viewport[0], py * LAYOUT_H / s.viewport[1]];

  const fingers = new Map();
  const touch = async (type) => {
    const touchPoints = [...fingers.entries()].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  };
  const fingerDown = async (id, lx, ly) => {
    fingers.set(id, toPage(await canvasBox(), lx, ly));
    await touch('touchStart');
  };
  const fingerUp = async (id) => {
    const p = fingers.get(id);
    fingers.delete(id);
    // Chromium releases the points a touchEnd names; the others stay down.
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ x: p.x, y: p.y, id }] });
  };

  // What the player did, in layout units, for the headless runner.
  const actions = [];
  const tapLayout = async (lx, ly) => {
    actions.push(`tap ${Math.round(lx)} ${Math.round(ly)}`);
    await fingerDown(9, lx, ly);
    await waitUpdates(2);
    await fingerUp(9);
    await waitUpdates(30);  // pressed looks end, lineups slide in
  };
  const tapControl = async (name) => {
    const s = await state();
    must(s.controls[name], `the control "${name}" is on screen`);
    const [lx, ly] = toLayout(s, ...s.controls[name]);
    await tapLayout(lx, ly);
  };
  const back = async () => {
    actions.push('key back');
    await page.keyboard.press('Escape');
    await waitUpdates(30);
  };

  const url = `http://127.0.0.1:${port}/index.html?seed=${SEED}`;
  try {
    // --- first visit ----------------------------------------------------------
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.menuDrawnAt, null, { timeout: 30000 });
    const menuMs = await page.evaluate(() => Module.menuDrawnAt);
    const download = [...sent.values()].reduce((a, b) => a + b, 0);
    console.log(`download: ${[...sent.entries()].map(([f, n]) => `${f} ${n}`).join(', ')}; total ${download} bytes (${(download / 1048576).toFixed(2)} MB)`);
    check(download < DOWNLOAD_LIMIT, `the whole download is under 15 MB`);
    console.log(`main menu drawn ${Math.round(menuMs)} ms after the page was opened ` +
      `(${menuMs <= MENU_BUDGET_MS ? 'within' : 'OVER'} the ${MENU_BUDGET_MS} ms budget)`);

    let s = await waitFor('the main menu', (x) => x.mode === MODE.MAINMENU);
    const box = await canvasBox();
    must(Math.abs(box.width / box.height - LAYOUT_W / LAYOUT_H) < 0.01, `the canvas keeps the layout's shape (${box.width}x${box.height} in 1100x760)`);
    check(s.viewport[0] === Math.round(box.width) && s.viewport[1] === Math.round(box.height), `the game draws at the canvas size (${s.viewport})`);
    const startPoints = s.points;
    check(s.owned.length === 0 && s.selected === '', 'a first visit owns no tractor');
    await waitUpdates(20);
    await page.screenshot({ path: path.join(outDir, 'menu.png') });

    // Device motion is the accelerometer, in g, in the screen's axes: a
    // device turned 30 degrees to the left, then level again for the pull.
    const motion = (x, y, z) => page.evaluate(([x, y, z]) => window.dispatchEvent(
      new DeviceMotionEvent('devicemotion', { accelerationIncludingGravity: { x, y, z }, interval: 16 })), [x, y, z]);
    await motion(4.903, 8.493, 0);
    s = await waitFor('a tilt reading', (x) => x.tilt[0] !== 0);
    check(Math.abs(s.tilt[0] - 0.5) < 0.001 && Math.abs(s.tilt[1] - 0.866) < 0.001, `device motion reads as the accelerometer (${s.tilt.map((v) => v.toFixed(3))})`);
    await motion(0, 9.80665, 0);
    await waitFor('a level reading', (x) => x.tilt[0] === 0 && x.tilt[1] === 1);

    // --- the shop, by touch -----------------------------------------------------
    await tapLayout(983, 282);
    s = await waitFor('the shop', (x) => x.mode === MODE.SHOP);
    check(true, 'the Shop button opened the shop');
    check(s.audio === 1, 'sound is running after the first touch');
    await tapControl('Tractors');
    await tapControl('Hot Farm');
    await tapControl('action');
    s = await waitFor('the purchase', (x) => x.owned.length === 1);
    const bought = s.owned[0];
    check(s.points < startPoints, `bought ${bought} for ${startPoints - s.points} points`);
    check(s.selected === bought, `${bought} is the selected tractor`);
    const pointsAfterBuying = s.points;

    // Back to the main menu by the Escape key.
    await back();
    s = await waitFor('the main menu again', (x) => x.mode === MODE.MAINMENU);
    check(true, 'the Escape key leads back to the main menu');

    // --- a quick pull, throttle held by a finger ----------------------------------
    await tapLayout(317, 282);
    await waitFor('the pull selection', (x) => x.mode === MODE.RACESELECTION);
    // The throttle goes down just after the pull has set itself up.
    actions.push('down 640 601', 'frames 2', 'up 640 601', 'frames 2', 'down 100 140');
    await fingerDown(9, 640, 601);
    await waitUpdates(2);
    await fingerUp(9);
    await waitFor('the pull', (x) => x.mode === MODE.RACE && x.race);
    await fingerDown(1, 100, 140);
    s = await waitFor('full throttle', (x) => x.race && x.race.throttle === 1);
    // A second finger on the clutch while the first holds the throttle.
    actions.push('frames 30', 'down 1170 404 1', 'frames 30', 'up 1170 404 1');
    await fingerDown(2, 1170, 404);
    s = await waitFor('the clutch moved', (x) => x.race && x.race.clutch > 0);
    check(s.race.throttle === 1 && Math.abs(s.race.clutch - 0.5) < 0.02,
      `two fingers at once: throttle ${s.race.throttle}, clutch ${s.race.clutch.toFixed(3)}`);
    await waitUpdates(20);
    await fingerUp(2);
    s = await waitFor('the clutch let go', (x) => x.race && x.race.clutch === 0);
    check(s.race.throttle === 1, 'the throttle finger still holds after the clutch finger lifts');

    s = await waitFor('the tractor moving', (x) => x.race && x.race.state === 'racing' && x.race.maxDistance > 40, 30000);
    await page.screenshot({ path: path.join(outDir, 'pull.png') });
    // The board counts its rows in; a touch before the last one only hurries it.
    s = await waitFor('the result board', (x) => x.distance !== null && x.race && x.race.state === 'postrace' &&
      x.race.resultCount === RESULTS_COUNT, 60000);
    await waitUpdates(30);
    await page.screenshot({ path: path.join(outDir, 'result.png') });
    const browserDistance = s.distance;
    console.log(`fixed step: ${s.updates} updates of 1/60 s over ${s.frames} drawn frames so far`);
    check(browserDistance > 0, `the pull reached ${browserDistance} ft and the result board is up`);
    const pointsAfterPull = s.points;
    check(pointsAfterPull > pointsAfterBuying, `the pull paid ${pointsAfterPull - pointsAfterBuying} points`);
    actions.push('frames 1300', 'print money', 'tap 640 300', 'up 100 140', 'frames 30', 'print mode');
    await fingerDown(9, 640, 300);
    await waitUpdates(2);
    await fingerUp(9);
    await fingerUp(1);
    await waitFor('the pull selection after the pull', (x) => x.mode === MODE.RACESELECTION);
    await waitUpdates(30);
    // The browser's back gesture is the game's back key.
    await page.evaluate(() => history.back());
    await waitFor('the main menu by the back gesture', (x) => x.mode === MODE.MAINMENU);
    check(true, "the browser's back gesture leads from the pull selection to the main menu");

    // --- a reload keeps the tractor -----------------------------------------------
    await page.waitForFunction(() => !Module.syncing && Module.syncsDone > 0, null, { timeout: 10000 });
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.menuDrawnAt, null, { timeout: 30000 });
    s = await waitFor('the main menu after the reload', (x) => x.mode === MODE.MAINMENU);
    check(s.owned.includes(bought) && s.selected === bought, `after a reload ${bought} is still owned and selected`);
    check(s.points === pointsAfterPull, `after a reload the points are still ${pointsAfterPull}`);
    // The mouse is pointer 0, as the first finger is.
    await waitUpdates(20);
    const shop = toPage(await canvasBox(), 983, 282);
    await page.mouse.move(shop.x, shop.y);
    await page.mouse.down();
    await waitUpdates(2);
    await page.mouse.up();
    await waitFor('the shop by the mouse', (x) => x.mode === MODE.SHOP);
    check(true, 'a mouse click on Shop opens the shop');

    // --- the same inputs on the headless runner -----------------------------------
    const runner = path.join(nativeDir, 'tillgrove');
    if (check(fs.existsSync(runner), `the headless runner is built (${runner})`)) {
      const script = ['frames 30', ...actions.flatMap((a) => (a.startsWith('tap') || a === 'key back' ? [a, 'frames 30'] : [a]))].join('\n') + '\n';
      const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-runner-'));
      fs.writeFileSync(path.join(storage, 'pull.script'), script);
      const out = execFileSync(runner, ['--headless', '--script', path.join(storage, 'pull.script'),
        '--storage', storage, '--seed', String(SEED)], { encoding: 'utf8' });
      const submitted = /^host submitDistance \d+ (\S+)$/m.exec(out);
      if (!submitted) console.log(`runner script:\n${script}runner output:\n${out}`);
      const money = /^money (\S+)$/m.exec(out);
      check(submitted && Number(submitted[1]) === browserDistance,
        `the same pull on the desktop's fixed step: browser ${browserDistance} ft, headless runner ${submitted ? submitted[1] : 'none'} ft`);
      check(money && Number(money[1]) === pointsAfterPull, `the same points after it: browser ${pointsAfterPull}, runner ${money ? money[1] : 'none'}`);
      fs.rmSync(storage, { recursive: true, force: true });
    }
  } catch (e) {
    failures++;
    console.log('FAIL ' + e.message);
    await page.screenshot({ path: path.join(outDir, 'failure.png') }).catch(() => {});
    console.log('page log:\n  ' + logs.slice(-40).join('\n  '));
    console.log('touches:\n  ' + (await page.evaluate(() => window.touchLog).catch(() => [])).join('\n  '));
  } finally {
    await context.close();
    server.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
  console.log(`screenshots in ${outDir}`);
  console.log(failures ? `browser test: ${failures} failed` : 'browser test: passed');
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
