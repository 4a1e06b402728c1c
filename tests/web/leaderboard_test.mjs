// The browser game's online career and leaderboards in headless Chromium
// against a real tillgrove-server (SQLite in a temporary directory): the page
// is served by platforms/web/serve.py with --api, which passes the server's
// API through on the page's own origin. The first start offers "New career"
// or "Continue a career from another device" in a box in the game; a new
// career asks for a name with the browser's prompt (a name against the rules
// is asked again with the reason), takes the server's starting record and
// shows today's board with the day's track; the game holds a pull ticket; a
// tractor bought and a quick pull played in the page are sent, the pull run
// on that track again by the server and ranked, and the board in the game
// shows it, today's and all time. Its result board's Challenge puts the link
// on the clipboard (on a phone, on the share sheet); the link opens the game
// on the ghost pull: the pull raced beside the player's, run again in the
// page to its verified distance. The Leaderboards panel's career box "Play
// on another device" shows a code; a second
// browser (another device, its own storage) continues the career with it and
// shows the same points and tractor. After a reload the player is still
// known (kept beside the save in IndexedDB) and is not asked again. With the
// server down the boards on the device show, saying the game is offline.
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
  const devices = [];
  // One browser with storage of its own: a device. The player's answers to
  // the browser's prompts are given in turn.
  const device = async (name, answers) => {
    const context = await chromium.launchPersistentContext(path.join(work, name), {
      executablePath, args: flags, headless: true, viewport: { width: 1100, height: 760 },
      permissions: ['clipboard-read', 'clipboard-write'],
    });
    devices.push(context);
    const page = context.pages()[0] || await context.newPage();
    const d = { context, page, errors: [], logs: [], prompts: [] };
    page.on('pageerror', (e) => d.errors.push(e.message));
    page.on('console', (m) => d.logs.push(m.text()));
    page.on('dialog', async (dialog) => {
      d.prompts.push(dialog.message());
      await dialog.accept(answers.shift() ?? '');
    });
    const { state, waitFor, waitUpdates } = gameState(() => page, 30000);
    const toPage = async (s, px, py) => {
      const r = await page.evaluate(() => {
        const b = document.getElementById('canvas').getBoundingClientRect();
        return { left: b.left, top: b.top, width: b.width, height: b.height };
      });
      return [r.left + px * r.width / s.viewport[0], r.top + py * r.height / s.viewport[1]];
    };
    // The mouse held over a few updates, as a finger would be: a button
    // sees the press; then the screen settles.
    const press = async (px, py) => {
      await page.mouse.move(...await toPage(await state(), px, py));
      await page.mouse.down();
      await waitUpdates(3);
      await page.mouse.up();
      await waitUpdates(30);
    };
    const pressNamed = async (label) => {
      const s = await state();
      const at = s.controls[label] || s.buttons[label];
      must(at, `"${label}" is on screen`);
      await press(...at);
    };
    // A choice of a box in the game, pressed where it is drawn.
    const choose = async (text) => {
      const s = await waitFor(`the choice "${text}"`, (x) => x.choices.some((c) => c.text === text));
      await press(...s.choices.find((c) => c.text === text).at);
    };
    const dismiss = async () => {
      const s = await state();
      await press(s.viewport[0] / 2, s.viewport[1] / 2);
    };
    // The board panel on show: its lines, and a press on the button that does `action`.
    const panel = async (what, test) => waitFor(what, (x) => x.panel && test(x));
    const pressPanel = async (action) => {
      const s = await state();
      const b = (s.panelButtons || []).find((x) => x.action === action);
      must(b, `the panel has a button for "${action}" (${JSON.stringify(s.panelButtons)})`);
      await press(...b.at);
    };
    // Every box up now and coming within a moment, dismissed (a choice by
    // its first button, a board panel by Close); their texts.
    const boxes = async () => {
      const seen = [];
      for (let quiet = 0; quiet < 3;) {
        const s = await state();
        if (!s.box) {
          quiet += 1;
          await waitUpdates(30);
          continue;
        }
        quiet = 0;
        seen.push(s.panel);
        if (s.choices.length) await press(...s.choices[0].at);
        else if (s.panelButtons.length) await pressPanel('');
        else await dismiss();
      }
      return seen;
    };
    const openBoards = async () => {
      await waitFor('the main menu', (x) => x.mode === MODE.MAINMENU && x.buttons.OpenFeint && !x.box);
      await waitUpdates(90);  // the buttons slide in
      await pressNamed('OpenFeint');
    };
    Object.assign(d, { state, waitFor, waitUpdates, toPage, press, pressNamed, choose, dismiss, boxes,
      openBoards, panel, pressPanel });
    return d;
  };

  const first = await device('first', ['Ada!', 'Web Ada']);
  const { page, errors, logs, prompts, state, waitFor, waitUpdates, toPage, pressNamed, choose,
    openBoards, panel, pressPanel } = first;

  try {
    await page.goto(site.url);
    let s = await waitFor('the game', (x) => x.online);
    check(s.online.server === new URL(site.url).origin && s.online.player === '',
      `the page reaches the pull server on its own origin (${s.online.server}), no player yet`);

    // The first start offers the career; a new one takes the server's record.
    s = await waitFor('the career offered', (x) => x.choices.length === 3);
    check(s.choices.map((c) => c.text).join('|') === 'New career|Continue a career from another device|Not now',
      `the first start offers the choice in a box: ${JSON.stringify(s.panel)}`);
    await choose('New career');
    s = await waitFor('the career taken', (x) => x.online.linked);
    check(prompts.length === 2 && /Pick a name/.test(prompts[0]) && /only letters, digits/.test(prompts[1]),
      `the name is asked with the browser's prompt, and asked again with the reason (${JSON.stringify(prompts)})`);
    check(s.online.player === 'Web Ada' && s.points === 600, `the player is made as "${s.online.player}", 600 points`);
    let seen = await first.boxes();
    let shown = seen.find((b) => b[0] === 'Hot Farm, today') || [];
    const track = shown[1];
    check(/^Today's track: (hard|firm|soft), \d\.\d\d$/.test(track) && shown[2] === 'No ranked pull today' &&
      shown[3] === 'Web Ada: no ranked pull today', `today's board names the day's track and is empty: ${JSON.stringify(seen)}`);
    check(seen.some((b) => b[0] === 'Career' && /A new online career begins/.test(b[1])),
      `the new career is told in a box: ${JSON.stringify(seen.filter((b) => b[0] === 'Career'))}`);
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
    s = await waitFor('the pull sent and taken', (x) => x.online.waiting === 0 &&
      logs.some((l) => /A ranked pull was accepted: board 0, rank 1/.test(l)), 30000);
    check(true, 'the pull was queued, sent and ranked first on the Hot Farm board');
    const onServer = await getJson(`${api.url}/v1/boards/0`);
    const top = onServer.body.top || [];
    // The page reports its distance with 14 digits; the server keeps all 17.
    check(top.length === 1 && top[0].name === 'Web Ada' && Math.abs(top[0].distance - distance) < 1e-9,
      `the server ranked the distance the page reached: ${JSON.stringify(top)}`);
    check(onServer.body.today.length === 1 && onServer.body.today[0].pull === top[0].pull,
      'and it is on today\'s ranking too');
    const pullId = top[0].pull;
    const challengeLink = `${new URL(site.url).origin}/?challenge=${pullId}`;

    // Challenge: the link to the pull, on the clipboard here.
    await waitFor('the Challenge button', (x) => x.controls.challenge);
    await pressNamed('challenge');
    await waitFor('the link passed on', () => logs.some((l) => /copied a challenge|no challenge passed on/.test(l)));
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    check(copied === challengeLink, `Challenge copies the link to the pull (${copied})`);
    await pressNamed('exitPostRace');
    await waitFor('the pull selection after the pull', (x) => x.mode === MODE.RACESELECTION);
    await page.keyboard.press('Escape');

    await openBoards();
    const feet = `${distance.toFixed(2)} ft`;
    shown = (await panel('today\'s board with the pull', (x) => x.panel[0] === 'Hot Farm, today')).panel;
    check(shown[1] === track && shown[2] === `1. Web Ada  ${feet}` && shown[3] === `Web Ada: rank 1, ${feet}`,
      `today's Hot Farm board in the game shows the pull: ${JSON.stringify(shown)}`);
    s = await state();
    check(s.panelButtons.some((b) => b.label === 'Pull against' && b.action === `race ${pullId}`),
      'its entry has a "Pull against" button');
    await pressPanel('view');
    shown = (await panel('the all-time board', (x) => x.panel[0] === 'Hot Farm, all time')).panel;
    check(shown[1] === `1. Web Ada  ${feet}` && shown.includes(`Web Ada: rank 1, ${feet}`) &&
      shown.includes(`Best on this device: ${feet}`),
      `all time too, with the best on this device: ${JSON.stringify(shown)}`);
    await pressPanel('next');
    shown = (await panel('the next board', (x) => x.panel[0] === 'Super Farm, all time')).panel;
    check(shown[1] === 'No ranked pull yet', `"Next board" shows the Super Farm board: ${JSON.stringify(shown)}`);
    await pressPanel('');

    // Closing the boards shows the career: its code moves it to another device.
    s = await waitFor('the career panel', (x) => x.panel && x.panel[0] === 'Career');
    await choose('Play on another device');
    s = await waitFor('the code', (x) => x.panel && x.panel[0] === 'Play on another device');
    const code = s.panel[2];
    check(/^[A-Z2-9]{4}-[A-Z2-9]{4}$/.test(code) && /10 minutes/.test(s.panel[3]),
      `"Play on another device" shows a short code: ${JSON.stringify(s.panel)}`);
    await first.dismiss();
    const points = (await state()).points;

    const second = await device('second', [code]);
    await second.page.goto(site.url);
    await second.choose('Continue a career from another device');
    let t = await second.waitFor('the career from the first device', (x) => x.online.linked);
    check(/type the code/.test(second.prompts[0] || ''), `the code is asked with the browser's prompt: ${second.prompts[0]}`);
    seen = await second.boxes();
    t = await second.state();
    check(t.online.player === 'Web Ada' && t.points === points && t.owned.includes('Big Yeller') &&
      t.selected === 'Big Yeller',
      `the second device plays the same career: ${t.points} points, ${JSON.stringify(t.owned)}`);
    check(seen.some((b) => b[0] === 'Career' && /from your other device is on this device now/.test(b[1])),
      `the second device says so: ${JSON.stringify(seen.filter((b) => b[0] === 'Career'))}`);
    const used = await new Promise((resolve, reject) => {
      const body = JSON.stringify({ code });
      const req = http.request(`${api.url}/v1/signin`, { method: 'POST',
        headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) } }, (res) => {
        res.resume();
        res.on('end', () => resolve(res.statusCode));
      });
      req.on('error', reject);
      req.end(body);
    });
    check(used === 400, `the code works once (${used} the second time)`);
    check(second.errors.length === 0, `no page error on the second device (${second.errors.join('; ')})`);

    // The player is kept beside the save: a reload knows them.
    await page.reload();
    s = await waitFor('the game again', (x) => x.online);
    check(s.online.player === 'Web Ada', 'after a reload the player is still known');
    await openBoards();
    shown = (await panel('the board after the reload', (x) => x.panel[0] === 'Hot Farm, today')).panel;
    check(prompts.length === 2 && shown[2] === `1. Web Ada  ${feet}`, 'and no name is asked again');
    await first.boxes();

    // The challenge link opens the game on the ghost pull.
    await page.goto(challengeLink);
    await waitFor('the ghost pull offered', (x) => x.mode === MODE.RACESELECTION && x.buttons.Pull, 60000);
    await pressNamed('Pull');
    s = await waitFor('the pull against the ghost', (x) => x.mode === MODE.RACE && x.race && x.race.ghost);
    check(s.race.ghost.name === 'Web Ada' && !s.race.ghost.practice,
      `the pull runs beside Web Ada's on today's track (${JSON.stringify(s.race.ghost)})`);
    // Full throttle again, held from the countdown on.
    await page.mouse.move(...await toPage(s, ...s.race.places.throttleTop));
    await page.mouse.down();
    s = await waitFor('the result board against the ghost', (x) => x.race && x.race.state === 'postrace' &&
      x.race.resultCount === RESULTS_COUNT, 90000);
    await page.mouse.up();
    check(s.race.ghost.ended && s.race.ghost.maxDistance === distance,
      `the ghost, run again in the page, ends at the distance the server verified: ${s.race.ghost.maxDistance} ft`);
    check(s.race.ghost.board.startsWith(`Web Ada: ${Math.floor(distance * 10) / 10}`) &&
      / pulled [0-9.]+ ft further$| dead heat$/.test(s.race.ghost.board),
    `the board says who pulled further and by how much: "${s.race.ghost.board}"`);
    await waitFor('the pull against the ghost sent', (x) => x.online.waiting === 0 &&
      logs.filter((l) => /A ranked pull was accepted/.test(l)).length === 2, 30000);
    const raced = await getJson(`${api.url}/v1/pulls/${pullId}`);
    check(raced.status === 200 && raced.body.beaten === 0,
      `the server keeps the challenge, not beaten by its own player (${JSON.stringify({ beaten: raced.body.beaten })})`);
    await pressNamed('exitPostRace');
    await waitFor('the pull selection after the ghost pull', (x) => x.mode === MODE.RACESELECTION);
    await page.keyboard.press('Escape');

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
    for (const context of devices) await context.close();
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
