// The browser game end to end in headless Chromium, served by the project's
// own server (platforms/web/serve.py): the page loads, the main menu comes up
// while the rest of the pack is held back, and the shop waits for it; a
// tractor is bought in the shop by touch, a quick pull is driven with the
// throttle held by one finger (and the clutch touched by a second), the
// result board shows without a console error, and after a reload (which
// fetches no pack byte again) the tractor is still owned. Then: ending the
// game by the back key and by the service screen's exit shows the closed
// screen, whose tap starts it again, and back still works after it; two
// quick backs stay in the page; with the network off the game starts and a
// pull plays; without IndexedDB or with site data blocked (over the LAN
// server's HTTPS) the game starts and says progress cannot be kept; without
// WebGL a clear page comes and nothing large is fetched. (A full phone is
// storage_test.mjs's, a new version update_test.mjs's.) The same inputs as the first pull then go
// through the headless runner: the pull must reach the same distance, since
// both hosts update in fixed 1/60 s steps. Last, the page on a phone held
// sideways: a pull, the phone turned upright and back in the middle of it,
// and both sliders worked at their new places, at the screen's very edge too.
//
// node browser_test.mjs [--web DIR] [--native DIR] [--out DIR]

import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { check, findChromium, gameState, must, results } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const webDir = path.resolve(root, args.web || 'build/web');
const siteDir = path.join(webDir, 'site');
const nativeDir = path.resolve(root, args.native || 'build');
const outDir = path.resolve(root, args.out || path.join(webDir, 'screenshots'));

const SEED = 4242;
// A phone held sideways, 844x390 points at 3x; the page draws at 2x at most.
const PHONE = { width: 844, height: 390, scale: 3, density: 2 };
const MODE = { GARAGE: 0, RACESELECTION: 1, RACE: 2, MAINMENU: 3, SERVICE: 4, SHOP: 5 };
const RESULTS_COUNT = 4;  // rows of the result board
const DOWNLOAD_LIMIT = 15 * 1024 * 1024;  // bytes
const MENU_BUDGET_MS = 3000;


// Starts platforms/web/serve.py on a free port; `sent` collects the files it
// sends and their sizes as they go, so the download is measured as the
// browser took it (compressed, or not at all when cached).
function serve(dir, extra = []) {
  const child = spawn('python3', [path.join(root, 'platforms', 'web', 'serve.py'), dir, '--port', '0', '--log-bytes', ...extra],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const sent = [];
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      let nl;
      while ((nl = out.indexOf('\n')) >= 0) {
        const line = out.slice(0, nl);
        out = out.slice(nl + 1);
        const m = /^sent (\S+) (\d+)$/.exec(line);
        if (m) sent.push({ name: m[1], bytes: Number(m[2]) });
        const at = /^ {2}at (\S+)$/.exec(line);
        if (at) resolve({ url: at[1], sent, stop: () => child.kill() });
      }
    });
    child.on('exit', (code) => reject(new Error(`serve.py ended (${code}): ${errors}`)));
  });
}
const bytesOf = (sent, test = () => true) => sent.filter((x) => test(x.name)).reduce((a, x) => a + x.bytes, 0);
const isPack = (name) => /\.(pack|wasm)$/.test(name) || /^tillgrove\..*\.js$/.test(name);

// One plain request to the server: status, headers, body length.
function request(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      let length = 0;
      res.on('data', (d) => { length += d.length; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, length }));
    }).on('error', reject);
  });
}

// Users' browsers live in different places: a setting first, then PATH.

async function main() {
  for (const f of ['index.html', 'sw.js'])
    must(fs.existsSync(path.join(siteDir, f)), `the site has ${f}`);
  const executablePath = findChromium();
  must(executablePath, 'chromium found on PATH');
  fs.mkdirSync(outDir, { recursive: true });
  for (const f of fs.readdirSync(outDir)) if (f.endsWith('.png')) fs.rmSync(path.join(outDir, f));

  const server = await serve(siteDir);
  const sent = server.sent;
  const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-chromium-'));
  // A landscape tablet-sized window that is not the layout's shape: the
  // canvas fills it and the game lays itself out for it.
  let context = await chromium.launchPersistentContext(userDataDir, {
    executablePath, args: flags, headless: true,
    viewport: { width: 1100, height: 760 }, hasTouch: true, isMobile: false,
  });
  let page = context.pages()[0] || await context.newPage();
  const logs = [], errors = [];
  let cdp;
  const watch = async () => {
    page.on('console', (m) => {
      logs.push(m.text());
      if (m.type() === 'error') errors.push(m.text());
    });
    page.on('pageerror', (e) => {
      logs.push('page error: ' + e.message);
      errors.push(e.message);
    });
    cdp = await context.newCDPSession(page);
    await page.addInitScript(recordTouches);
  };
  // The touches the page saw, for a failure's report.
  const recordTouches = () => {
    window.touchLog = [];
    for (const type of ['touchstart', 'touchend', 'touchcancel']) {
      document.addEventListener(type, (e) => {
        window.touchLog.push(`${type} changed ${[...e.changedTouches].map((t) => `${t.identifier}@${Math.round(t.clientX)},${Math.round(t.clientY)}`)} ` +
          `down ${[...e.touches].map((t) => t.identifier)} on ${e.target.id || e.target.nodeName}`);
        if (window.touchLog.length > 30) window.touchLog.shift();
      }, { capture: true, passive: true });
    }
  };
  await watch();

  const { state, waitFor, waitUpdates } = gameState(() => page, 20000);
  const canvasBox = () => page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  // Drawing-buffer pixels (as the hook reports places) to page coordinates.
  const toPage = (box, s, px, py) => ({ x: box.left + px * box.width / s.viewport[0], y: box.top + py * box.height / s.viewport[1] });
  // Where a slider value puts a finger, drawing-buffer pixels.
  const along = (bottom, top, value) => [bottom[0] + value * (top[0] - bottom[0]), bottom[1] + value * (top[1] - bottom[1])];

  const fingers = new Map();
  const touch = async (type) => {
    const touchPoints = [...fingers.entries()].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  };
  // A finger at drawing-buffer pixels of the canvas, or at page coordinates.
  const fingerAtPage = async (id, at) => {
    fingers.set(id, at);
    await touch('touchStart');
  };
  const fingerDown = async (id, px, py) => fingerAtPage(id, toPage(await canvasBox(), await state(), px, py));
  const fingerMove = async (id, px, py) => {
    fingers.set(id, toPage(await canvasBox(), await state(), px, py));
    await touch('touchMove');
  };
  const fingerUp = async (id) => {
    const p = fingers.get(id);
    fingers.delete(id);
    // Chromium releases the points a touchEnd names; the others stay down.
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ x: p.x, y: p.y, id }] });
  };

  // What the player did, in drawing-buffer pixels, for the headless runner.
  const actions = [];
  const tapAt = async (px, py, record = true) => {
    if (record) actions.push(`tap ${px} ${py}`);
    await fingerDown(9, px, py);
    await waitUpdates(2);
    await fingerUp(9);
    await waitUpdates(30);  // pressed looks end, lineups slide in
  };
  // A platform control or a game-drawn button, by name, where it is now.
  const placeOf = async (name) => {
    const s = await state();
    const at = s.controls[name] || s.buttons[name];
    must(at, `"${name}" is on screen`);
    return at.map((v) => Math.round(v));
  };
  const tapControl = async (name, record = true) => {
    const [px, py] = await placeOf(name);
    await tapAt(px, py, record);
  };
  const back = async () => {
    actions.push('key back');
    await page.keyboard.press('Escape');
    await waitUpdates(30);
  };

  const url = `${server.url}index.html?seed=${SEED}`;
  const menuDrawn = () => page.waitForFunction(() => window.Module && Module.menuDrawnAt, null, { timeout: 30000 });
  const visible = (id) => page.evaluate((id) => !document.getElementById(id).hidden, id);
  // The page's own animation frames, whether or not the game draws in them.
  const pageFrames = (n) => page.evaluate((n) => new Promise((done) => {
    let left = n;
    const next = () => (--left <= 0 ? done() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), n);
  try {
    // --- first visit, the rest of the pack held back ------------------------------
    let releaseRest;
    const restHeld = new Promise((resolve) => { releaseRest = resolve; });
    const REST = /\/rest\.[0-9a-f]+\.pack$/;
    await page.route(REST, async (route) => {
      await restHeld;
      await route.continue();
    });
    await page.goto(url);
    await menuDrawn();
    const menuMs = await page.evaluate(() => Module.menuDrawnAt);
    const beforeMenu = bytesOf(sent);
    console.log(`before the menu: ${sent.map((x) => `${x.name} ${x.bytes}`).join(', ')}; ${beforeMenu} bytes (${(beforeMenu / 1048576).toFixed(2)} MB)`);
    console.log(`main menu drawn ${Math.round(menuMs)} ms after the page was opened ` +
      `(${menuMs <= MENU_BUDGET_MS ? 'within' : 'OVER'} the ${MENU_BUDGET_MS} ms budget)`);

    let s = await waitFor('the main menu', (x) => x.mode === MODE.MAINMENU);
    const box = await canvasBox();
    must(box.width === 1100 && box.height === 760, `the canvas fills the window (${box.width}x${box.height} in 1100x760)`);
    check(s.viewport[0] === Math.round(box.width) && s.viewport[1] === Math.round(box.height) && s.density === 1,
      `the game draws at the canvas size (${s.viewport}, ${s.density} pixels a point)`);
    const runnerViewport = `${s.viewport[0]}x${s.viewport[1]}`;
    const startPoints = s.points;
    check(s.owned.length === 0 && s.selected === '', 'a first visit owns no tractor');
    check(await page.evaluate(() => Module.restPending) && s.awaited === 0,
      `the main menu plays on its own part of the pack (files awaited: ${s.awaited})`);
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

    // --- the shop, by touch, once the rest of the pack is in ------------------------
    const [shopX, shopY] = await placeOf('Shop');
    actions.push(`tap ${shopX} ${shopY}`);
    await fingerDown(9, shopX, shopY);
    await waitUpdates(2);
    await fingerUp(9);
    s = await waitFor('the wait for the rest of the pack', (x) => x.holding);
    const heldAt = s.updates;
    await page.waitForTimeout(300);
    s = await state();
    check(s.mode === MODE.MAINMENU && s.updates === heldAt && await visible('wait'),
      `the shop waits for the rest of the pack with a progress bar (mode ${s.mode})`);
    releaseRest();
    s = await waitFor('the shop', (x) => x.mode === MODE.SHOP);
    await page.unroute(REST);
    await waitUpdates(30);
    check(!s.holding && s.awaited === 0 && !(await visible('wait')),
      'the Shop button opened the shop once the rest had arrived, and nothing was drawn without it');
    const download = bytesOf(sent);
    console.log(`first visit: ${download} bytes (${(download / 1048576).toFixed(2)} MB) in all`);
    check(download < DOWNLOAD_LIMIT, `the whole download is under 15 MB`);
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
    // A touch the system takes away (a call, a gesture of the system's) ends
    // quietly: the console check below sees any complaint about it.
    await fingerDown(5, 640, 60);
    await waitUpdates(2);
    fingers.delete(5);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
    await waitUpdates(2);

    // --- a quick pull, throttle held by a finger ----------------------------------
    await tapControl('Race');
    await waitFor('the pull selection', (x) => x.mode === MODE.RACESELECTION);
    // The throttle goes down just after the pull has set itself up.
    const [qx, qy] = await placeOf('Quick Pull');
    await fingerDown(9, qx, qy);
    await waitUpdates(2);
    await fingerUp(9);
    s = await waitFor('the pull', (x) => x.mode === MODE.RACE && x.race);
    const places = s.race.places;
    const [tx, ty] = places.throttleTop.map((v) => Math.round(v));
    actions.push(`down ${qx} ${qy}`, 'frames 2', `up ${qx} ${qy}`, 'frames 2', `down ${tx} ${ty}`);
    await fingerDown(1, tx, ty);
    s = await waitFor('full throttle', (x) => x.race && x.race.throttle === 1);
    // A second finger on the clutch while the first holds the throttle.
    const [cx, cy] = along(places.clutchBottom, places.clutchTop, 0.5).map((v) => Math.round(v));
    actions.push('frames 30', `down ${cx} ${cy} 1`, 'frames 30', `up ${cx} ${cy} 1`);
    await fingerDown(2, cx, cy);
    s = await waitFor('the clutch moved', (x) => x.race && x.race.clutch > 0);
    check(s.race.throttle === 1 && Math.abs(s.race.clutch - 0.5) < 0.02,
      `two fingers at once: throttle ${s.race.throttle}, clutch ${s.race.clutch.toFixed(3)}`);
    await waitUpdates(20);
    await fingerUp(2);
    s = await waitFor('the clutch let go', (x) => x.race && x.race.clutch === 0);
    check(s.race.throttle === 1, 'the throttle finger still holds after the clutch finger lifts');

    s = await waitFor('the tractor moving', (x) => x.race && x.race.state === 'racing' && x.race.maxDistance > 40, 30000);
    await page.screenshot({ path: path.join(outDir, 'pull.png') });
    check(await page.evaluate(() => Module.awake === true), 'the screen is kept on while the pull runs (Screen Wake Lock)');
    // The board counts its rows in; a touch before the last one only hurries it.
    s = await waitFor('the result board', (x) => x.distance !== null && x.race && x.race.state === 'postrace' &&
      x.race.resultCount === RESULTS_COUNT, 60000);
    await waitUpdates(30);
    await page.screenshot({ path: path.join(outDir, 'result.png') });
    check(await page.evaluate(() => !Module.awake), 'and let go on the result board');
    const browserDistance = s.distance;
    console.log(`fixed step: ${s.updates} updates of 1/60 s over ${s.frames} drawn frames so far`);
    check(browserDistance > 0, `the pull reached ${browserDistance} ft and the result board is up`);
    const pointsAfterPull = s.points;
    check(pointsAfterPull > pointsAfterBuying, `the pull paid ${pointsAfterPull - pointsAfterBuying} points`);
    check(errors.length === 0, `no console error from the first page to the result board${errors.length ? ': ' + errors.join(' | ') : ''}`);
    const [ex, ey] = await placeOf('exitPostRace');
    actions.push('frames 1300', 'print money', `tap ${ex} ${ey}`, `up ${tx} ${ty}`, 'frames 30', 'print mode');
    await fingerDown(9, ex, ey);
    await waitUpdates(2);
    await fingerUp(9);
    await fingerUp(1);
    await waitFor('the pull selection after the pull', (x) => x.mode === MODE.RACESELECTION);
    await waitUpdates(30);
    // The browser's back gesture is the game's back key.
    await page.evaluate(() => history.back());
    await waitFor('the main menu by the back gesture', (x) => x.mode === MODE.MAINMENU);
    check(true, "the browser's back gesture leads from the pull selection to the main menu");

    // --- a second visit: nothing fetched again, the tractor kept ---------------------
    await page.waitForFunction(() => !Module.syncing && Module.syncsDone > 0 && Module.offlineReady, null, { timeout: 20000 });
    sent.length = 0;
    await page.reload();
    await menuDrawn();
    s = await waitFor('the main menu after the reload', (x) => x.mode === MODE.MAINMENU);
    check(bytesOf(sent, isPack) === 0, `a second visit fetches no pack bytes (${sent.map((x) => x.name).join(', ') || 'nothing at all'})`);
    check(s.owned.includes(bought) && s.selected === bought, `after a reload ${bought} is still owned and selected`);
    check(s.points === pointsAfterPull, `after a reload the points are still ${pointsAfterPull}`);
    // The mouse is pointer 0, as the first finger is.
    await waitUpdates(20);
    const shop = toPage(await canvasBox(), s, ...(await placeOf('Shop')));
    await page.mouse.move(shop.x, shop.y);
    await page.mouse.down();
    await waitUpdates(2);
    await page.mouse.up();
    await waitFor('the shop by the mouse', (x) => x.mode === MODE.SHOP);
    check(true, 'a mouse click on Shop opens the shop');
    const tapClosedScreen = async () => {
      const p = await page.evaluate(() => { const r = document.getElementById('closed').getBoundingClientRect(); return { x: r.width / 2, y: r.height / 2 }; });
      await page.touchscreen.tap(p.x, p.y);
    };
    await page.keyboard.press('Escape');
    await waitFor('the main menu', (x) => x.mode === MODE.MAINMENU);
    await waitUpdates(30);

    // --- ending the game: the closed screen, and a tap to play again ------------------
    const savesBefore = (await state()).saves;
    await page.evaluate(() => history.back());
    await page.waitForFunction(() => !document.getElementById('closed').hidden, null, { timeout: 10000 });
    s = await page.evaluate(() => window.tillgroveState());
    check(s.closed === true && page.url().startsWith(server.url), 'the back key on the main menu closes the game into the closed screen, in the page');
    await page.waitForFunction(() => !(history.state && history.state.tillgrove === 'guard'), null, { timeout: 10000 });
    check(true, 'the closed screen drops the guard entry: one back press leaves it');
    await tapClosedScreen();
    s = await waitFor('the game again', (x) => x.mode === MODE.MAINMENU);
    check(s.owned.includes(bought) && savesBefore > 0, 'a tap on the closed screen starts the game again in place, from its save');
    await waitUpdates(20);
    await tapControl('Shop', false);
    await waitFor('the shop', (x) => x.mode === MODE.SHOP);
    await page.evaluate(() => history.back());
    await waitFor('the main menu by back after the closed screen', (x) => x.mode === MODE.MAINMENU);
    check(true, 'back works again after the game was closed and started');

    // Two quick backs from the event list are two back keys, and the page stays.
    await waitUpdates(30);  // the menu's buttons slide in before they take a tap
    await tapControl('Race', false);
    await waitFor('the pull selection', (x) => x.mode === MODE.RACESELECTION);
    await tapControl('Hot Farm', false);
    await page.evaluate(() => new Promise((done) => {
      history.back();
      setTimeout(() => { history.back(); done(); }, 30);
    }));
    await waitUpdates(60);
    s = await waitFor('the main menu after two backs', (x) => x.mode === MODE.MAINMENU);
    check(page.url().startsWith(server.url) && await page.evaluate(() => history.state && history.state.tillgrove === 'guard'),
      'two quick backs from the event list reach the main menu and the page keeps its guard');

    // The service screen's exit ends the program too.
    await tapControl('Service', false);
    await waitFor('the service screen', (x) => x.mode === MODE.SERVICE);
    const [quitX, quitY] = await placeOf('exit');
    await fingerDown(9, quitX, quitY);
    await waitUpdates(2);
    await fingerUp(9);
    await page.waitForFunction(() => !document.getElementById('closed').hidden, null, { timeout: 10000 });
    check(true, "the service screen's exit shows the closed screen");
    await tapClosedScreen();
    await waitFor('the game after the service exit', (x) => x.mode === MODE.MAINMENU);
    check(true, 'and its tap starts the game again');

    // --- offline: the installed copy starts and plays ------------------------------
    await page.waitForFunction(() => !Module.syncing, null, { timeout: 10000 });
    sent.length = 0;
    await context.setOffline(true);
    await page.reload();
    await menuDrawn();
    await waitFor('the main menu offline', (x) => x.mode === MODE.MAINMENU);
    await waitUpdates(20);
    await tapControl('Race', false);
    await waitFor('the pull selection offline', (x) => x.mode === MODE.RACESELECTION);
    const [offX, offY] = await placeOf('Quick Pull');
    await fingerDown(9, offX, offY);
    await waitUpdates(2);
    await fingerUp(9);
    s = await waitFor('the pull offline', (x) => x.mode === MODE.RACE && x.race);
    await fingerDown(1, ...s.race.places.throttleTop);
    s = await waitFor('the tractor moving offline', (x) => x.race && x.race.state === 'racing' && x.race.maxDistance > 20, 30000);
    await fingerUp(1);
    check(sent.length === 0 && s.awaited === 0, `with the network off the game starts and a quick pull plays (${s.race.maxDistance.toFixed(1)} ft so far)`);
    await page.keyboard.press('Escape');
    await waitFor('the pull selection after leaving', (x) => x.mode === MODE.RACESELECTION);
    await context.setOffline(false);

    // One tab keeps the save at a time: the main page steps away while the
    // pages below open their own game, and comes back after them.
    await page.waitForFunction(() => !Module.syncing, null, { timeout: 10000 });
    await page.goto('about:blank');

    // --- no IndexedDB at all (some web views): the game starts and says so -----------
    const bare = await context.newPage();
    await bare.addInitScript(() => { Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true }); });
    const bareLogs = [];
    bare.on('console', (m) => bareLogs.push(m.text()));
    await bare.goto(url);
    await bare.waitForFunction(() => window.tillgroveState && window.tillgroveState().mode === 3, null, { timeout: 30000 });
    s = await bare.evaluate(() => window.tillgroveState());
    check(!s.progressKept && s.box && bareLogs.some((l) => /progress cannot be kept: this browser has no IndexedDB/.test(l)),
      'without IndexedDB the game starts, shows that progress cannot be kept, and logs why');
    await bare.close();

    // --- without WebGL: a clear page, and nothing large fetched -----------------------
    const blind = await context.newPage();
    await blind.addInitScript(() => {
      const real = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/.test(kind) ? null : real.call(this, kind, ...rest);
      };
    });
    const asked = [];
    blind.on('request', (r) => asked.push(r.url()));
    await blind.goto(url);
    await blind.waitForFunction(() => !document.getElementById('page').hidden, null, { timeout: 10000 });
    await blind.waitForTimeout(300);
    const text = await blind.evaluate(() => document.getElementById('page').textContent);
    check(/WebGL/.test(text) && !asked.some((u) => /\.(wasm|pack)$|tillgrove\.[0-9a-f]+\.js$/.test(u)),
      `without WebGL the page says so before fetching anything large ("${text.slice(0, 60)}...")`);
    await blind.close();
    await page.goto(url);
    await menuDrawn();

    // --- the server: only the site's files, compressed, with cache headers -----------
    const index = await request(`${server.url}index.html`, { 'Accept-Encoding': 'gzip, br' });
    const wasmName = fs.readdirSync(siteDir).find((f) => f.endsWith('.wasm'));
    const wasm = await request(`${server.url}${wasmName}`, { 'Accept-Encoding': 'br;q=1, gzip;q=0.5' });
    const plain = await request(`${server.url}${wasmName}`);
    check(index.headers['cache-control'] === 'no-cache' && index.headers['content-encoding'] === 'br',
      `index.html is revalidated and sent as Brotli (${index.headers['cache-control']}, ${index.headers['content-encoding']})`);
    check(/immutable/.test(wasm.headers['cache-control']) && wasm.headers['content-encoding'] === 'br' &&
      wasm.headers['content-type'] === 'application/wasm' && !plain.headers['content-encoding'] && plain.length > wasm.length,
      `hashed files are immutable, compressed when asked for and plain otherwise (${wasm.length} of ${plain.length} bytes)`);
    const stray = await Promise.all(['CMakeCache.txt', '../CMakeCache.txt', 'icons/', '%2e%2e/CMakeCache.txt', 'index.html.br']
      .map(async (name) => [name, (await request(`${server.url}${name}`)).status]));
    check(stray.every(([, status]) => status === 404), `nothing but the site is served (${stray.map(([n, c]) => `${n} ${c}`).join(', ')})`);
    // HTTP/1.1 with keep-alive: a page's files come over one connection.
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const sockets = [];
    for (const name of ['index.html', 'sw.js', wasmName]) {
      await new Promise((resolve, reject) => {
        http.get(`${server.url}${name}`, { agent }, (res) => {
          sockets.push([res.socket, res.httpVersion, res.headers.connection]);
          res.resume();
          res.on('end', resolve);
        }).on('error', reject);
      });
    }
    agent.destroy();
    check(sockets.every(([socket, version, connection]) => socket === sockets[0][0] && version === '1.1' && connection !== 'close'),
      `serve.py speaks HTTP/1.1 and keeps the connection for the next file (${sockets.map(([, v, c]) => `${v} ${c || 'keep-alive'}`).join(', ')})`);

    // --- the LAN server's HTTPS, with site data blocked -------------------------------
    // The certificate is accepted as a player accepts it once on a phone. The
    // server listens on loopback here: the test reaches no other address.
    const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-cert-'));
    const lan = await serve(siteDir, ['--lan', '--bind', '127.0.0.1', '--cert-dir', certDir]);
    const blockedDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-chromium-'));
    fs.mkdirSync(path.join(blockedDir, 'Default'));
    fs.writeFileSync(path.join(blockedDir, 'Default', 'Preferences'),
      JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
    const blocked = await chromium.launchPersistentContext(blockedDir, {
      executablePath, args: [...flags, '--ignore-certificate-errors'], headless: true,
      viewport: { width: 1100, height: 760 }, hasTouch: true,
    });
    try {
      const bp = blocked.pages()[0] || await blocked.newPage();
      const blockedLogs = [];
      bp.on('console', (m) => blockedLogs.push(m.text()));
      must(lan.url.startsWith('https://127.0.0.1:'), `make serve LAN=1 serves HTTPS (${lan.url})`);
      await bp.goto(`${lan.url}index.html?seed=${SEED}`);
      await bp.waitForFunction(() => window.tillgroveState && window.tillgroveState().mode === 3, null, { timeout: 30000 });
      const secure = await bp.evaluate(() => ({ secure: window.isSecureContext, clipboard: !!(navigator.clipboard && navigator.clipboard.writeText), motion: typeof DeviceMotionEvent }));
      check(secure.secure && secure.clipboard && secure.motion === 'function',
        'Chromium reaches the HTTPS server with its certificate accepted: a secure context with the clipboard and device motion');
      let b = await bp.evaluate(() => window.tillgroveState());
      check(!b.progressKept && b.box && blockedLogs.some((l) => /progress cannot be kept: IndexedDB refused/.test(l)),
        'with site data blocked the game starts, shows that progress cannot be kept, and logs why');
      // The notice goes with a tap, and the game plays: a tractor is bought.
      const bbox = await bp.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
      const btap = async (px, py) => {
        // Held for a few frames: the game's own buttons look at the pointer once an update.
        const p = toPage(bbox, await bp.evaluate(() => window.tillgroveState()), px, py);
        await bp.mouse.move(p.x, p.y);
        await bp.mouse.down();
        await bp.waitForTimeout(100);
        await bp.mouse.up();
        await bp.waitForTimeout(600);
      };
      await btap(b.viewport[0] / 2, b.viewport[1] / 2);
      await bp.waitForFunction(() => !window.tillgroveState().box, null, { timeout: 5000 });
      await bp.waitForTimeout(600);  // the menu's buttons slide in
      b = await bp.evaluate(() => window.tillgroveState());
      await btap(...b.buttons.Shop);
      await bp.waitForFunction(() => window.tillgroveState().mode === 5, null, { timeout: 20000 });
      for (const name of ['Tractors', 'Hot Farm', 'action']) {
        b = await bp.evaluate(() => window.tillgroveState());
        await btap(...b.controls[name]);
      }
      await bp.waitForFunction(() => window.tillgroveState().owned.length === 1, null, { timeout: 5000 });
      check(true, 'and the game plays on in memory: a tractor is bought');
    } finally {
      await blocked.close();
      lan.stop();
      fs.rmSync(blockedDir, { recursive: true, force: true });
      fs.rmSync(certDir, { recursive: true, force: true });
    }

    // --- the same inputs on the headless runner -----------------------------------
    const runner = path.join(nativeDir, 'tillgrove');
    if (check(fs.existsSync(runner), `the headless runner is built (${runner})`)) {
      const script = ['frames 30', ...actions.flatMap((a) => (a.startsWith('tap') || a === 'key back' ? [a, 'frames 30'] : [a]))].join('\n') + '\n';
      const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-runner-'));
      fs.writeFileSync(path.join(storage, 'pull.script'), script);
      const out = execFileSync(runner, ['--headless', '--script', path.join(storage, 'pull.script'),
        '--storage', storage, '--seed', String(SEED), '--viewport', runnerViewport], { encoding: 'utf8' });
      const submitted = /^host submitDistance \d+ (\S+)$/m.exec(out);
      if (!submitted) console.log(`runner script:\n${script}runner output:\n${out}`);
      const money = /^money (\S+)$/m.exec(out);
      check(submitted && Number(submitted[1]) === browserDistance,
        `the same pull on the desktop's fixed step: browser ${browserDistance} ft, headless runner ${submitted ? submitted[1] : 'none'} ft`);
      check(money && Number(money[1]) === pointsAfterPull, `the same points after it: browser ${pointsAfterPull}, runner ${money ? money[1] : 'none'}`);
      fs.rmSync(storage, { recursive: true, force: true });
    }

    // --- a phone held sideways, turned in the middle of a pull ----------------------
    // The same browser profile, so the tractor bought above is in the save.
    await page.waitForFunction(() => !Module.syncing, null, { timeout: 10000 });
    await context.close();
    context = await chromium.launchPersistentContext(userDataDir, {
      executablePath, args: flags, headless: true,
      viewport: { width: PHONE.width, height: PHONE.height }, deviceScaleFactor: PHONE.scale,
      hasTouch: true, isMobile: true,
    });
    page = context.pages()[0] || await context.newPage();
    await watch();
    fingers.clear();
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.menuDrawnAt, null, { timeout: 30000 });
    s = await waitFor('the main menu on the phone', (x) => x.mode === MODE.MAINMENU);
    let phoneBox = await canvasBox();
    check(phoneBox.width === PHONE.width && phoneBox.height === PHONE.height,
      `on the phone the canvas fills the screen (${phoneBox.width}x${phoneBox.height})`);
    check(s.viewport[0] === PHONE.width * PHONE.density && s.viewport[1] === PHONE.height * PHONE.density &&
      s.density === PHONE.density, `the phone draws at ${PHONE.density}x (${s.viewport}, ${s.density} pixels a point)`);
    check(s.selected === bought, `the phone's page has ${bought} from the save`);
    const turnHint = () => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
    check(!(await turnHint()), 'no rotate hint while the phone is held sideways');
    await waitUpdates(20);
    await tapControl('Race', false);
    check(await page.evaluate(() => Module.fullScreenAsked === true), 'the first touch asks for the whole screen');
    await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 10000 });
    const asks = await page.evaluate(() => document.exitFullscreen().then(() => Module.fullScreenAsks));
    await waitFor('the pull selection on the phone', (x) => x.mode === MODE.RACESELECTION);
    await waitUpdates(30);
    await tapAt(Math.round(s.viewport[0] / 2), 10, false);  // the sky above the buttons
    await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 10000 });
    check(await page.evaluate((n) => Module.fullScreenAsks === n + 1, asks), 'a tap after the player left full screen asks for it again');
    await waitFor('the pull selection on the phone', (x) => x.mode === MODE.RACESELECTION);
    await tapControl('Quick Pull', false);
    s = await waitFor('the pull on the phone', (x) => x.mode === MODE.RACE && x.race);
    await fingerDown(1, ...s.race.places.throttleTop);
    await waitFor('full throttle on the phone', (x) => x.race.throttle === 1);

    // A resize that moves the layout under the held finger (split view, a
    // bar coming in): the finger keeps its value through a tremble at its
    // place, and follows once it moves beyond a few pixels.
    await page.setViewportSize({ width: PHONE.width - 104, height: PHONE.height });
    s = await waitFor('the narrower screen', (x) => x.viewport[0] === (PHONE.width - 104) * PHONE.density);
    const stood = fingers.get(1);
    for (const dx of [0.5, 1, 0.5]) {
      fingers.set(1, { x: stood.x + dx, y: stood.y });
      await touch('touchMove');
    }
    await waitUpdates(5);
    s = await state();
    check(s.race.throttle === 1, `a finger held through a resize keeps its slider's value while it trembles (throttle ${s.race.throttle})`);
    const narrow = s.race.places;
    await fingerMove(1, ...along(narrow.throttleBottom, narrow.throttleTop, 0.5));
    s = await waitFor('the throttle following the finger', (x) => Math.abs(x.race.throttle - 0.5) < 0.02);
    check(true, `and follows it at once when it moves on (throttle ${s.race.throttle.toFixed(3)})`);
    await fingerMove(1, ...narrow.throttleTop);
    await waitFor('full throttle again', (x) => x.race.throttle === 1);
    await page.setViewportSize({ width: PHONE.width, height: PHONE.height });
    s = await waitFor('the phone sideways', (x) => x.viewport[0] === PHONE.width * PHONE.density);
    await fingerUp(1);
    await fingerDown(1, ...s.race.places.throttleTop);
    await waitFor('full throttle at the new place', (x) => x.race.throttle === 1);


    const inside = (st, [x, y]) => x >= 0 && y >= 0 && x <= st.viewport[0] && y <= st.viewport[1];
    for (const [w, h, what] of [[PHONE.height, PHONE.width, 'upright'], [PHONE.width, PHONE.height, 'sideways again']]) {
      await page.setViewportSize({ width: w, height: h });
      s = await waitFor(`the phone turned ${what}`, (x) => x.viewport[0] === w * PHONE.density && x.viewport[1] === h * PHONE.density);
      // Upright the game is paused: no updates run (and its picture is drawn once).
      if (h > w) await pageFrames(5);
      else await waitUpdates(5);
      s = await state();
      check(s.race && s.race.throttle === 1, `turned ${what}: the throttle finger still holds full throttle`);
      const off = Object.entries(s.controls).filter(([, at]) => !inside(s, at)).map(([n]) => n);
      check(off.length === 0, `turned ${what}: every control is on the screen${off.length ? ' but ' + off : ''}`);
      check(await turnHint() === (h > w), `turned ${what}: the rotate hint ${h > w ? 'covers the screen' : 'is gone'}`);
      if (h > w) {
        // The game waits, dimmed under the message, which takes every tap.
        const from = await state();
        await pageFrames(20);
        s = await state();
        const hint = await page.evaluate(() => { const r = document.getElementById('turn').getBoundingClientRect(); return [r.width, r.height, getComputedStyle(document.getElementById('turn')).pointerEvents]; });
        check(s.paused && s.updates === from.updates && s.frames === from.frames && hint[0] === w && hint[1] === h && hint[2] !== 'none',
          `upright the game is paused under a whole-screen message (${s.updates - from.updates} updates and ${s.frames - from.frames} game frames over 20 of the page's, hint ${hint})`);
        await page.screenshot({ path: path.join(outDir, 'phone-upright.png') });
      }
    }

    // Both sliders at their new places: the held throttle finger slides to a
    // half, a second finger takes the clutch to a half.
    const p2 = s.race.places;
    await fingerMove(1, ...along(p2.throttleBottom, p2.throttleTop, 0.5));
    s = await waitFor('the throttle at a half', (x) => Math.abs(x.race.throttle - 0.5) < 0.02);
    check(true, `after the turns the throttle slides to ${s.race.throttle.toFixed(3)}`);
    await fingerDown(2, ...along(p2.clutchBottom, p2.clutchTop, 0.5));
    s = await waitFor('the clutch at a half', (x) => Math.abs(x.race.clutch - 0.5) < 0.02);
    check(Math.abs(s.race.throttle - 0.5) < 0.02, `after the turns both sliders work: throttle ${s.race.throttle.toFixed(3)}, clutch ${s.race.clutch.toFixed(3)}`);
    await page.screenshot({ path: path.join(outDir, 'phone-pull.png') });
    await fingerUp(2);
    await fingerMove(1, ...p2.throttleTop);
    await waitFor('the clutch let go and full throttle again', (x) => x.race.clutch === 0 && x.race.throttle === 1);

    // A thumb at the screen's very edge holds the throttle, and with a
    // notch's safe areas kept clear, a thumb on the bar beside the canvas.
    phoneBox = await canvasBox();
    await fingerUp(1);
    await fingerAtPage(1, { x: phoneBox.left, y: toPage(phoneBox, s, ...p2.throttleTop).y });
    s = await waitFor('the throttle from the screen edge', (x) => x.race.throttle === 1);
    check(true, 'a thumb at the screen edge gives full throttle');
    const insets = await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { left: 47, right: 47, top: 0, bottom: 21 } })
      .then(() => true, (e) => { console.log(`safe areas cannot be emulated here (${e.message}); that check is skipped`); return false; });
    if (insets) {
      const width = (PHONE.width - 94) * PHONE.density, height = (PHONE.height - 21) * PHONE.density;
      s = await waitFor('the canvas inside the safe areas', (x) => x.viewport[0] === width && x.viewport[1] === height);
      phoneBox = await canvasBox();
      check(phoneBox.left === 47 && phoneBox.width === PHONE.width - 94 && s.density === PHONE.density,
        `the canvas keeps clear of the safe areas (${phoneBox.left}, ${phoneBox.width}x${phoneBox.height}, ${s.density} pixels a point)`);
      await fingerUp(1);
      await fingerAtPage(1, { x: 10, y: toPage(phoneBox, s, ...s.race.places.throttleTop).y });
      s = await waitFor('the throttle from the bar beside the canvas', (x) => x.race.throttle === 1);
      check(s.race.state === 'racing' || s.race.state === 'counting', `a thumb on the bar beside the canvas gives full throttle (${s.race.state})`);
      await page.screenshot({ path: path.join(outDir, 'phone-notch.png') });
    }
    await fingerUp(1);
  } catch (e) {
    results.failures++;
    console.log('FAIL ' + e.message);
    await page.screenshot({ path: path.join(outDir, 'failure.png') }).catch(() => {});
    console.log('page log:\n  ' + logs.slice(-40).join('\n  '));
    console.log('touches:\n  ' + (await page.evaluate(() => window.touchLog).catch(() => [])).join('\n  '));
  } finally {
    await context.close();
    server.stop();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
  console.log(`screenshots in ${outDir}`);
  console.log(results.failures ? `browser test: ${results.failures} failed` : 'browser test: passed');
  process.exit(results.failures ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
