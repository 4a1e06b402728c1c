// The browser game played with the keyboard alone, and then with a gamepad
// alone (one put into the page through navigator.getGamepads, as the
// Gamepad API shows a real one), in headless Chromium: a new player buys a
// tractor in the shop, runs a quick pull to its result board and goes back
// from it, never touching the mouse. The keys hold the throttle with W; the
// pad's right trigger is the pedal, its d-pad moves the focus, A presses, B
// goes back, and it rumbles while the wheels slip.
//
// node input_test.mjs [--web DIR]

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { check, chromiumFlags, findChromium, gameState, results, serveSite } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const siteDir = path.join(path.resolve(root, args.web || 'build/web'), 'site');
const MODE = { RACESELECTION: 1, RACE: 2, MAINMENU: 3, SHOP: 5 };
const RESULTS_COUNT = 4;
// Watchdogs, not measures: a page that stalls fails after this long.
const WAIT_MS = 60000;

// A pad of the standard mapping that the test presses: buttons, axes and a
// rumble motor that remembers what it was asked.
function fakePad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  window.tgTestPad = {
    id: 'Tillgrove test pad (standard)', index: 0, connected: true, mapping: 'standard',
    timestamp: 0, buttons, axes: [0, 0, 0, 0],
    vibrationActuator: {
      type: 'dual-rumble', effects: [],
      playEffect(type, params) { this.effects.push({ type, strength: params.strongMagnitude }); return Promise.resolve('complete'); },
      reset() { this.effects.push({ type: 'reset', strength: 0 }); return Promise.resolve('complete'); },
    },
  };
  navigator.getGamepads = () => [window.tgTestPad, null, null, null];
}

async function play(browser, server, how) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 768 } });
  if (how === 'pad') await context.addInitScript(fakePad);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const { state, waitFor, waitUpdates } = gameState(() => page, WAIT_MS);
  await page.goto(`${server.url}index.html?seed=7`);
  await waitFor('the main menu', (x) => x.mode === MODE.MAINMENU);
  await page.waitForFunction(() => !Module.restPending, null, { timeout: WAIT_MS });
  // The page's own focus on the canvas, as a click would give it; the keys
  // go to the window either way.
  await page.focus('canvas').catch(() => {});

  // --- the inputs --------------------------------------------------------------------------
  const setButton = (n, value) => page.evaluate(([n, value]) => {
    const b = window.tgTestPad.buttons[n];
    b.value = value;
    b.pressed = value > 0.5;
  }, [n, value]);
  const PAD = { A: 0, B: 1, RT: 7, UP: 12, DOWN: 13, LEFT: 14, RIGHT: 15 };
  const padPress = async (n) => {
    await setButton(n, 1);
    await waitUpdates(3);
    await setButton(n, 0);
    await waitUpdates(3);
  };
  const press = async (key) => {
    await page.keyboard.press(key);
    await waitUpdates(3);
  };
  // Where the named button stands now, pixels.
  const placeOf = (s, name) => s.controls[name] || s.buttons[name];
  // The ring onto `name`: by Tab with the keys; with the pad, by the d-pad
  // towards it, the way it lies, across or down first as it is furthest.
  const focusOn = async (name) => {
    for (let i = 0; i < 40; ++i) {
      const s = await state();
      if (s.focus === name) return;
      if (how === 'keys') {
        await press('Tab');
        continue;
      }
      const to = placeOf(s, name);
      const from = s.focus ? placeOf(s, s.focus) : null;
      if (!to) throw new Error(`"${name}" is not on the screen`);
      if (!from) {
        await padPress(PAD.DOWN);  // shows the ring
        continue;
      }
      const dx = to[0] - from[0], dy = to[1] - from[1];
      const across = dx > 0 ? PAD.RIGHT : PAD.LEFT, down = dy > 0 ? PAD.DOWN : PAD.UP;
      const first = Math.abs(dx) > Math.abs(dy) ? across : down;
      const second = first === across ? down : across;
      await padPress(first);
      if ((await state()).focus === s.focus) await padPress(second);
    }
    throw new Error(`the ring never came to "${name}" (${how})`);
  };
  const choose = async (name) => {
    await focusOn(name);
    if (how === 'keys') await press('Enter'); else await padPress(PAD.A);
    await waitUpdates(30);
  };
  const back = async () => {
    if (how === 'keys') await press('Escape'); else await padPress(PAD.B);
    await waitUpdates(30);
  };

  // --- a tractor bought --------------------------------------------------------------------
  await choose('Shop');
  await waitFor('the shop', (x) => x.mode === MODE.SHOP);
  await choose('Tractors');
  await choose('Hot Farm');
  await choose('action');
  const bought = await waitFor('Big Yeller bought', (x) => x.owned.includes('Big Yeller'));
  check(bought.points === 350, `${how}: Big Yeller bought for 250 of the 600 points (${bought.points} left)`);
  await back();
  await waitFor('the main menu again', (x) => x.mode === MODE.MAINMENU);

  // --- a quick pull ---------------------------------------------------------------------------
  await choose('Race');
  await choose('Quick Pull');
  await waitFor('the pull', (x) => x.mode === MODE.RACE && x.race && x.race.state !== 'none');
  if (how === 'keys') await page.keyboard.down('w'); else await setButton(PAD.RT, 1);
  const racing = await waitFor('the green light', (x) => x.race && x.race.state === 'racing');
  check(racing.race.throttle > 0.9, `${how}: the throttle is up at the green (${racing.race.throttle})`);
  await waitFor('the replay', (x) => x.race && x.race.state === 'replay');
  if (how === 'keys') await page.keyboard.up('w'); else await setButton(PAD.RT, 0);
  if (how === 'pad') {
    // The stop is asked on the update that ends the pull, which a loaded
    // machine may draw a frame after the replay shows.
    const stopped = await page.waitForFunction(() => {
      const e = window.tgTestPad.vibrationActuator.effects;
      return e.length > 0 && e[e.length - 1].strength === 0;
    }, null, { timeout: WAIT_MS }).then(() => true, () => false);
    const effects = await page.evaluate(() => window.tgTestPad.vibrationActuator.effects);
    check(effects.some((e) => e.type === 'dual-rumble' && e.strength > 0),
      `pad: it rumbled while the wheels slipped (${effects.length} effects asked)`);
    check(stopped, 'pad: the rumble stopped with the pull');
  }
  const board = await waitFor('the result board', (x) => x.race && x.race.state === 'postrace' &&
    x.race.resultCount >= RESULTS_COUNT && x.controls.returnPrompt);
  check(board.race.maxDistance > 50, `${how}: the pull went ${board.race.maxDistance} ft`);
  const prompt = how === 'keys' ? 'Enter to return' : 'A to return';
  check(board.race.prompt === prompt, `${how}: the board says "${board.race.prompt}"`);
  // The focus visits the board's buttons, never the whole board.
  const visited = new Set();
  for (let i = 0; i < 4; ++i) {
    if (how === 'keys') await press('Tab'); else await padPress(i % 2 ? PAD.LEFT : PAD.RIGHT);
    visited.add((await state()).focus);
  }
  check([...visited].every((n) => n === 'returnPrompt' || n === 'facebook'),
    `${how}: the ring goes to ${[...visited].join(', ')}`);
  await choose('returnPrompt');
  const after = await waitFor('the pull selection', (x) => x.mode === MODE.RACESELECTION);
  check(after.distance > 50, `${how}: the pull's distance went to the leaderboard (${after.distance} ft)`);
  check(errors.length === 0, `${how}: no page error (${errors.join('; ')})`);
  await context.close();
  return board.race.maxDistance;
}

async function main() {
  const executablePath = findChromium();
  if (!check(executablePath && fs.existsSync(path.join(siteDir, 'index.html')), 'chromium and the built site are there')) process.exit(1);
  const server = await serveSite(siteDir);
  const browser = await chromium.launch({ executablePath, args: chromiumFlags(), headless: true });
  try {
    const byKeys = await play(browser, server, 'keys');
    const byPad = await play(browser, server, 'pad');
    // Full throttle from before the green either way: the same pull.
    check(Math.abs(byKeys - byPad) < 1e-9, `the same pull by keys and by the pad (${byKeys} and ${byPad} ft)`);
  } catch (e) {
    check(false, `the input test ran through: ${e.message}`);
  } finally {
    await browser.close();
    server.stop();
  }
  console.log(`input test: ${results.failures ? 'FAILED' : 'ok'}`);
  process.exit(results.failures ? 1 : 0);
}

main();
