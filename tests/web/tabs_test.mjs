// Two tabs of the browser game on one save, in headless Chromium: the first
// tab plays and saves; a second tab says "Tillgrove is open in another tab",
// does not start the game and writes nothing; its button takes the game
// over, the first tab saves what it had, stops saving and says so, and the
// second tab starts with the first tab's progress. The first tab's later
// saves reach nothing, and its own button takes the game back.
//
// node tabs_test.mjs [--web DIR]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { check, chromiumFlags, findChromium, results, runBrowserTest, serveSite } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const siteDir = path.join(path.resolve(root, args.web || 'build/web'), 'site');
const MODE = { MAINMENU: 3, SHOP: 5 };
const OTHER_TAB = 'Tillgrove is open in another tab';




async function main() {
  const executablePath = findChromium();
  if (!check(executablePath && fs.existsSync(path.join(siteDir, 'index.html')), 'chromium and the built site are there')) process.exit(1);
  const server = await serveSite(siteDir);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-tabs-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, args: chromiumFlags(), headless: true, viewport: { width: 1280, height: 768 },
  });
  const errors = [];
  const open = async (page, name) => {
    page.on('pageerror', (e) => errors.push(`${name}: ${e.message}`));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(`${name}: ${m.text()}`); });
    await page.goto(`${server.url}index.html?seed=7`);
    return page;
  };
  const state = (page) => page.evaluate(() => window.tillgroveState ? window.tillgroveState() : { ready: false });
  // Polls the page until test(state) holds; a watchdog, not a measure of time.
  const waitFor = async (page, what, test, timeout = 30000) => {
    const start = Date.now();
    let last;
    while (Date.now() - start < timeout) {
      last = await state(page);
      if (test(last)) return last;
      await page.waitForTimeout(25);
    }
    throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
  };
  const shown = (page, id) => page.evaluate((id) => !document.getElementById(id).hidden, id);
  const click = async (page, name) => {
    const s = await state(page);
    const at = s.controls[name] || s.buttons[name];
    if (!at) throw new Error(`"${name}" is not on screen`);
    // Held over a few updates: the game looks at the pointer once an update.
    await page.mouse.move(at[0], at[1]);
    await page.mouse.down();
    await waitFor(page, `updates with ${name} pressed`, (x) => x.updates >= s.updates + 3);
    await page.mouse.up();
    await waitFor(page, `updates after ${name}`, (x) => x.updates >= s.updates + 33);
  };
  const copied = (page) => page.waitForFunction(() => !Module.syncing, null, { timeout: 10000 });

  await runBrowserTest('tabs test', async () => {
    // --- the first tab plays and saves ----------------------------------------------
    const first = await open(context.pages()[0] || await context.newPage(), 'first tab');
    await waitFor(first, 'the main menu in the first tab', (x) => x.ready && x.mode === MODE.MAINMENU);
    await first.waitForFunction(() => !Module.restPending, null, { timeout: 30000 });
    await click(first, 'Shop');
    await waitFor(first, 'the shop', (x) => x.mode === MODE.SHOP);
    await click(first, 'Tractors');
    await click(first, 'Hot Farm');
    await click(first, 'action');
    let a = await waitFor(first, 'the purchase', (x) => x.owned.length === 1);
    const bought = a.owned[0], points = a.points;
    await copied(first);

    // --- a second tab is told, and neither starts nor saves -------------------------
    const second = await open(await context.newPage(), 'second tab');
    await second.waitForFunction(() => !document.getElementById('othertab').hidden, null, { timeout: 15000 });
    const text = await second.evaluate(() => document.getElementById('othertab').textContent);
    let b = await state(second);
    const secondCopies = await second.evaluate(() => Module.syncsDone || 0);
    check(text.includes(OTHER_TAB) && !b.ready && secondCopies === 0,
      `the second tab shows "${OTHER_TAB}", does not start the game and copies nothing to IndexedDB`);
    a = await state(first);
    check(a.ready && !a.elsewhere && !(await shown(first, 'othertab')), 'the first tab plays on, unaware');

    // --- the second tab takes over -------------------------------------------------
    await second.click('#takeover');
    b = await waitFor(second, 'the game in the second tab', (x) => x.ready && x.mode === MODE.MAINMENU);
    check(b.owned.includes(bought) && b.points === points,
      `the second tab starts with the first tab's progress (${bought}, ${b.points} points)`);
    a = await waitFor(first, 'the first tab standing down', (x) => x.elsewhere);
    check(await shown(first, 'othertab') && await first.evaluate(() => Module.saveStopped === true),
      'the first tab stopped saving before it let go, and says the game is open in another tab');
    const savesBefore = a.saves, copiesBefore = await first.evaluate(() => Module.syncsDone || 0);
    await first.evaluate(() => Module._tgWebSaveNow(Module.tgHost));
    await first.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await first.waitForTimeout(300);
    a = await state(first);
    check(a.saves === savesBefore && await first.evaluate(() => Module.syncsDone || 0) === copiesBefore,
      `the first tab writes nothing after it lost the game (${a.saves - savesBefore} saves, copies unchanged)`);

    // --- and the first tab takes it back -------------------------------------------
    await copied(second);
    await first.click('#takeover');
    a = await waitFor(first, 'the game back in the first tab', (x) => x.ready && !x.elsewhere && x.mode === MODE.MAINMENU);
    b = await waitFor(second, 'the second tab standing down', (x) => x.elsewhere);
    check(a.owned.includes(bought) && await shown(second, 'othertab'),
      'the first tab takes the game back with its button; the second stands down');
    check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
  }, async () => {
    await context.close();
    server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
