// A full phone in headless Chromium, with the browser's own storage quota
// (Storage.overrideQuotaForOrigin over CDP, set before the site first opens
// its storage, which is when Chromium takes it), not a patched IndexedDB: a
// tractor bought with the quota used up is kept in memory, the game says at
// once that progress is not being kept and what to do, and every copy ends
// (nothing waits for good); with room again the next save lands, the notice
// goes, and a reload still has the tractor. The first save asks for
// persistent storage and the log says what the browser answered.
//
// node storage_test.mjs [--web DIR]

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { check, chromiumFlags, findChromium, gameState, must, pressControl, results, runBrowserTest, serveSite } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const siteDir = path.join(path.resolve(root, args.web || 'build/web'), 'site');
const MODE = { MAINMENU: 3, SHOP: 5 };
const FULL_QUOTA = 1000;  // bytes: less than the site's own offline copy
const FULL = "Progress is not being kept: the phone's storage is full";

async function main() {
  const executablePath = findChromium();
  must(executablePath && fs.existsSync(path.join(siteDir, 'index.html')), 'chromium and the built site are there');
  const server = await serveSite(siteDir);
  const origin = new URL(server.url).origin;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-storage-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, args: chromiumFlags(), headless: true, viewport: { width: 1280, height: 768 },
  });
  const page = context.pages()[0] || await context.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('page error: ' + e.message));
  const game = gameState(() => page, 20000);
  const { state, waitFor } = game;
  const cdp = await context.newCDPSession(page);
  const quota = (quotaSize) => cdp.send('Storage.overrideQuotaForOrigin', quotaSize === undefined ? { origin } : { origin, quotaSize });
  // Every copy asked for has answered: none is running, none is queued.
  const copiesSettled = () => page.waitForFunction(() => !Module.syncing, null, { timeout: 30000 });
  await runBrowserTest('storage test', async () => {
    // The quota is taken when the site first opens its storage: a page of
    // the site that stores nothing comes first.
    await page.goto(`${server.url}sw.js`);
    await quota(FULL_QUOTA);
    await page.goto(`${server.url}index.html?seed=11`);
    let s = await waitFor('the main menu', (x) => x.mode === MODE.MAINMENU);
    await page.waitForFunction(() => !Module.restPending, null, { timeout: 30000 });
    await copiesSettled();
    const persisted = logs.find((l) => /^tillgrove: persistent storage: /.test(l));
    check(persisted, `the first save asked for persistent storage and logged the answer (${persisted})`);
    s = await waitFor('the first notice', (x) => x.box);
    check(!s.progressKept && s.notice.startsWith(FULL) && s.panel && s.panel.some((line) => /Free some space/.test(line)),
      `the first copy failed with the browser's reason and the game says so at once, with what to do ("${s.notice}"; box ${JSON.stringify(s.panel)})`);
    check(logs.some((l) => /progress is not being kept: the phone's storage is full \(.*(quota|Quota)/.test(l)),
      'the log has the reason IndexedDB gave');
    await page.evaluate(() => Module._tgWebBack(Module.tgHost));  // the box goes with a back
    await waitFor('the box gone', (x) => !x.box);

    // --- the phone's storage full: a purchase lives on in memory --------------------
    const failedBefore = await page.evaluate(() => Module.copiesFailed || 0);
    await pressControl(page, 'Shop', game);
    await waitFor('the shop', (x) => x.mode === MODE.SHOP);
    for (const name of ['Tractors', 'Hot Farm', 'action']) await pressControl(page, name, game);
    s = await waitFor('the purchase', (x) => x.owned.length === 1);
    const bought = s.owned[0], points = s.points;
    await copiesSettled();
    const told = await page.evaluate(() => ({ failed: Module.copiesFailed || 0 }));
    s = await state();
    check(told.failed > failedBefore && !s.progressKept && s.notice.startsWith(FULL),
      `the purchase's save fails too, ends, and the notice stays (${told.failed - failedBefore} more failed)`);
    check(s.owned.includes(bought) && s.points === points, `${bought} and ${points} points stay in memory`);

    // Later saves try again, and fail again, each ending.
    await page.evaluate(() => Module._tgWebSaveNow(Module.tgHost));
    await page.waitForFunction((n) => (Module.copiesFailed || 0) > n && !Module.syncing, told.failed, { timeout: 30000 });
    s = await state();
    check(!s.progressKept && s.notice.startsWith(FULL), 'a later save with the phone still full tries again, fails and keeps the notice');

    // --- room again: the page's return to view saves, the notice goes ---------------
    await quota(undefined);
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    s = await waitFor('progress kept again', (x) => x.progressKept && x.notice === '', 30000);
    check(logs.some((l) => /progress is kept again/.test(l)), 'with room again the page coming back into view saves, and the notice goes');
    await copiesSettled();

    await page.reload();
    s = await waitFor('the main menu after the reload', (x) => x.mode === MODE.MAINMENU);
    check(s.owned.includes(bought) && s.selected === bought && s.points === points,
      `after a reload the purchase is kept (${s.owned.join(', ')}, ${s.points} points)`);
    check(!logs.some((l) => /^page error/.test(l)), 'no page error');
  }, async () => {
    await context.close();
    server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }, async () => {
    console.log('page log:\n  ' + logs.slice(-30).join('\n  '));
  });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
