// The browser game end to end in headless Chromium: the page loads, the
// main menu comes up, a tractor is bought in the shop by touch, a quick pull
// is driven with the throttle held by one finger (and the clutch touched by a
// second), the result board shows, and after a reload the tractor is still
// owned. The same inputs then go through the headless runner: the pull must
// reach the same distance, since both hosts update in fixed 1/60 s steps.
// Then the page on a phone held sideways: a pull, the phone turned upright
// and back in the middle of it, and both sliders worked at their new places,
// at the screen's very edge too.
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

const SEED = 4242;
// A phone held sideways, 844x390 points at 3x; the page draws at 2x at most.
const PHONE = { width: 844, height: 390, scale: 3, density: 2 };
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
  // canvas fills it and the game lays itself out for it.
  let context = await chromium.launchPersistentContext(userDataDir, {
    executablePath, args: flags, headless: true,
    viewport: { width: 1100, height: 760 }, hasTouch: true, isMobile: false,
  });
  let page = context.pages()[0] || await context.newPage();
  const logs = [];
  let cdp;
  const watch = async () => {
    page.on('console', (m) => logs.push(m.text()));
    page.on('pageerror', (e) => logs.push('page error: ' + e.message));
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
    must(box.width === 1100 && box.height === 760, `the canvas fills the window (${box.width}x${box.height} in 1100x760)`);
    check(s.viewport[0] === Math.round(box.width) && s.viewport[1] === Math.round(box.height) && s.density === 1,
      `the game draws at the canvas size (${s.viewport}, ${s.density} pixels a point)`);
    const runnerViewport = `${s.viewport[0]}x${s.viewport[1]}`;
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
    await tapControl('Shop');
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

    // --- a reload keeps the tractor -----------------------------------------------
    await page.waitForFunction(() => !Module.syncing && Module.syncsDone > 0, null, { timeout: 10000 });
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.menuDrawnAt, null, { timeout: 30000 });
    s = await waitFor('the main menu after the reload', (x) => x.mode === MODE.MAINMENU);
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
    await waitFor('the pull selection on the phone', (x) => x.mode === MODE.RACESELECTION);
    await tapControl('Quick Pull', false);
    s = await waitFor('the pull on the phone', (x) => x.mode === MODE.RACE && x.race);
    await fingerDown(1, ...s.race.places.throttleTop);
    await waitFor('full throttle on the phone', (x) => x.race.throttle === 1);

    const inside = (st, [x, y]) => x >= 0 && y >= 0 && x <= st.viewport[0] && y <= st.viewport[1];
    for (const [w, h, what] of [[PHONE.height, PHONE.width, 'upright'], [PHONE.width, PHONE.height, 'sideways again']]) {
      await page.setViewportSize({ width: w, height: h });
      s = await waitFor(`the phone turned ${what}`, (x) => x.viewport[0] === w * PHONE.density && x.viewport[1] === h * PHONE.density);
      await waitUpdates(5);
      s = await state();
      check(s.race && s.race.throttle === 1, `turned ${what}: the throttle finger still holds full throttle`);
      const off = Object.entries(s.controls).filter(([, at]) => !inside(s, at)).map(([n]) => n);
      check(off.length === 0, `turned ${what}: every control is on the screen${off.length ? ' but ' + off : ''}`);
      check(await turnHint() === (h > w), `turned ${what}: the rotate hint ${h > w ? 'shows' : 'is gone'}`);
      if (h > w) await page.screenshot({ path: path.join(outDir, 'phone-upright.png') });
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
