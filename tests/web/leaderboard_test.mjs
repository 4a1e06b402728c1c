// The browser game's online leaderboards in headless Chromium against a
// real tillgrove-server (SQLite in a temporary directory): the page is served
// by platforms/web/serve.py with --api, which passes the server's API through
// on the page's own origin. The first press of Leaderboard asks for a name
// with the browser's prompt (a name against the rules is asked again with the
// reason), makes the player and shows each board with the player's place;
// the game holds a pull ticket; a quick pull played in the page is seeded
// from it, queued, sent, run again by the server and ranked, and the board in
// the game shows it. After a reload the player is still known (kept beside
// the save in IndexedDB) and is not asked again. With the server down the
// boards on the device show, saying the game is offline.
//
// node leaderboard_test.mjs [--web DIR] [--native DIR]

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { check, findChromium, gameState, must, results, serveSite } from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const siteDir = path.join(path.resolve(root, args.web || 'build/web'), 'site');
const serverProgram = path.join(path.resolve(root, args.native || 'build'), 'tillgrove-server');
const MODE = { RACESELECTION: 1, RACE: 2, MAINMENU: 3, SHOP: 5 };
const RESULTS_COUNT = 4;  // rows of the result board


// tillgrove-server on a free loopback port, its database in `dir`.
function pullServer(dir) {
  const child = spawn(serverProgram, ['--host', '127.0.0.1', '--port', '0', '--database', path.join(dir, 'boards.db'),
    '--key-file', path.join(dir, 'server.key')], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '', exited = false;
  child.on('exit', () => { exited = true; });
  const stop = () => new Promise((r) => {
    if (exited) return r();
    child.once('exit', r);
    child.kill();
  });
  return new Promise((resolve, reject) => {
    child.stderr.on('data', (d) => {
      log += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(log);
      if (m) resolve({ url: m[1], log: () => log, stop });
    });
    child.on('exit', (code) => reject(new Error(`tillgrove-server ended (${code}): ${log}`)));
  });
}

function getJson(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, body: JSON.parse(body) }));
    }).on('error', reject);
  });
}



async function main() {
  must(fs.existsSync(path.join(siteDir, 'index.html')), 'the site is built');
  must(fs.existsSync(serverProgram), `tillgrove-server is built (${serverProgram})`);
  const executablePath = findChromium();
  must(executablePath, 'chromium found on PATH');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-boards-'));
  const api = await pullServer(work);
  const site = await serveSite(siteDir, ['--api', api.url]);
  const flags = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(path.join(work, 'chromium'), {
    executablePath, args: flags, headless: true, viewport: { width: 1100, height: 760 },
  });
  const page = context.pages()[0] || await context.newPage();
  const errors = [], logs = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => logs.push(m.text()));
  // The player types into the browser's prompt: a name against the rules
  // first, then a good one.
  const prompts = [];
  const answers = ['Ada!', 'Web Ada'];
  page.on('dialog', async (d) => {
    prompts.push(d.message());
    await d.accept(answers.shift() ?? '');
  });

  const { state, waitFor, waitUpdates } = gameState(() => page, 30000);
  const toPage = async (s, px, py) => {
    const r = await page.evaluate(() => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return { left: b.left, top: b.top, width: b.width, height: b.height };
    });
    return [r.left + px * r.width / s.viewport[0], r.top + py * r.height / s.viewport[1]];
  };
  // The mouse held over a few updates, as a finger would be: a button sees
  // the press; then the screen settles.
  const press = async (px, py) => {
    await page.mouse.move(...await toPage(await state(), px, py));
    await page.mouse.down();
    await waitUpdates(3);
    await page.mouse.up();
    await waitUpdates(30);
  };
  const pressNamed = async (name) => {
    const s = await state();
    const at = s.controls[name] || s.buttons[name];
    must(at, `"${name}" is on screen`);
    await press(...at);
  };
  const openBoards = async () => {
    await waitFor('the main menu', (x) => x.mode === MODE.MAINMENU && x.buttons.OpenFeint);
    await waitUpdates(90);  // the buttons slide in
    await pressNamed('OpenFeint');
  };
  const dismiss = async () => {
    const s = await state();
    await press(s.viewport[0] / 2, s.viewport[1] / 2);
  };
  const boards = async () => {
    const seen = [];
    for (const title of ['Hot Farm', 'Super Farm', 'Super Stock']) {
      const s = await waitFor(`the ${title} board`, (x) => x.panel && x.panel[0] === title);
      seen.push(s.panel);
      await dismiss();
    }
    await waitFor('no box', (x) => !x.panel);
    return seen;
  };

  try {
    await page.goto(site.url);
    let s = await waitFor('the game', (x) => x.online);
    check(s.online.server === new URL(site.url).origin && s.online.player === '',
      `the page reaches the pull server on its own origin (${s.online.server}), no player yet`);

    await openBoards();
    let shown = await boards();
    check(prompts.length === 2 && /Pick a name/.test(prompts[0]) && /only letters, digits/.test(prompts[1]),
      `the name is asked with the browser's prompt, and asked again with the reason (${JSON.stringify(prompts)})`);
    s = await state();
    check(s.online.player === 'Web Ada', `the player is made as "${s.online.player}"`);
    check(shown.every((b) => b[1] === 'No ranked pull yet' && b[2] === 'Web Ada: no ranked pull yet'),
      `every board is empty and says so: ${JSON.stringify(shown)}`);
    s = await waitFor('a ticket held', (x) => x.online.ticket);
    check(true, 'one pull ticket is held ahead of the next pull');

    // A tractor, then a quick pull at full throttle with the mouse.
    await pressNamed('Shop');
    await waitFor('the shop', (x) => x.mode === MODE.SHOP && !x.holding);
    await waitUpdates(30);
    await pressNamed('Tractors');
    await pressNamed('Hot Farm');
    await pressNamed('action');
    await waitFor('the purchase', (x) => x.owned.length === 1);
    await page.keyboard.press('Escape');
    await waitFor('the main menu again', (x) => x.mode === MODE.MAINMENU);
    await waitUpdates(90);
    await pressNamed('Race');
    await waitFor('the pull selection', (x) => x.mode === MODE.RACESELECTION);
    await pressNamed('Quick Pull');
    s = await waitFor('the pull', (x) => x.mode === MODE.RACE && x.race);
    await page.mouse.move(...await toPage(s, ...s.race.places.throttleTop));
    await page.mouse.down();
    await waitFor('full throttle', (x) => x.race && x.race.throttle === 1);
    s = await waitFor('the result board', (x) => x.distance !== null && x.race && x.race.state === 'postrace' &&
      x.race.resultCount === RESULTS_COUNT, 90000);
    await page.mouse.up();
    const distance = s.distance;
    check(distance > 0, `the pull reached ${distance} ft`);
    s = await waitFor('the pull sent and taken', (x) => x.online.queued === 0 &&
      logs.some((l) => /A ranked pull was accepted: board 0, rank 1/.test(l)), 30000);
    check(true, 'the pull was queued, sent and ranked first on the Hot Farm board');
    const onServer = await getJson(`${api.url}/v1/boards/0`);
    const top = onServer.body.top || [];
    // The page reports its distance with 14 digits; the server keeps all 17.
    check(top.length === 1 && top[0].name === 'Web Ada' && Math.abs(top[0].distance - distance) < 1e-9,
      `the server ranked the distance the page reached: ${JSON.stringify(top)}`);
    await pressNamed('exitPostRace');
    await waitFor('the pull selection after the pull', (x) => x.mode === MODE.RACESELECTION);
    await page.keyboard.press('Escape');

    await openBoards();
    shown = await boards();
    const feet = `${distance.toFixed(2)} ft`;
    check(shown[0][1] === `1. Web Ada  ${feet}` && shown[0].includes(`Web Ada: rank 1, ${feet}`) &&
      shown[0].includes(`Best on this device: ${feet}`),
      `the Hot Farm board in the game shows the pull: ${JSON.stringify(shown[0])}`);

    // The player is kept beside the save: a reload knows them.
    await page.reload();
    s = await waitFor('the game again', (x) => x.online);
    check(s.online.player === 'Web Ada', 'after a reload the player is still known');
    await openBoards();
    shown = await boards();
    check(prompts.length === 2 && shown[0][1] === `1. Web Ada  ${feet}`, 'and no name is asked again');

    // The pull server goes away: the boards on the device show.
    await api.stop();
    await openBoards();
    s = await waitFor('the local boards', (x) => x.panel && x.panel[0] === 'Leaderboards');
    check(/^Offline/.test(s.panel[1]) && s.panel.includes(`Hot Farm: ${feet}`),
      `offline the boards on the device show: ${JSON.stringify(s.panel)}`);
    check(errors.length === 0, `no page error (${errors.join('; ')})`);
  } catch (e) {
    console.log(`server log:\n${api.log()}`);
    throw e;
  } finally {
    await context.close();
    site.stop();
    await api.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(results.failures ? `${results.failures} check(s) failed` : 'all leaderboard checks passed');
  process.exit(results.failures ? 1 : 0);
}

main().catch((e) => {
  console.log(`FAIL ${e.message}`);
  process.exit(1);
});
