// The browser game's online leaderboards in headless Chromium: the page is
// served by platforms/web/serve.py with --api, which passes the pull
// server's API through on the page's own origin, in front of a small pull
// server started here (the API as the game relies on it). The first press
// of Leaderboard asks for a name with the browser's prompt (a name the
// server refuses is asked again with the reason), makes the player, and
// shows the top rows of each board with the player's place; the game holds
// a pull ticket; after a reload the player is still known (kept beside the
// save in IndexedDB) and is not asked again. With the pull server down the
// board on the device shows, saying it is offline.
//
// node leaderboard_test.mjs [--web DIR]

import { spawn, spawnSync } from 'node:child_process';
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
const siteDir = path.join(path.resolve(root, args.web || 'build-web'), 'site');
const MAINMENU = 3;
const NAME_RULE = /^(?=.*[^ ])[A-Za-z0-9 ._-]{1,20}$/;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
  return ok;
}
function must(ok, what) {
  if (!check(ok, what)) throw new Error(what);
}

// The pull server's API, as far as the boards need it, with what it heard.
function pullServer() {
  const heard = [];
  const players = new Map();  // id -> {token, name}
  let tickets = 0;
  const json = (res, status, body) => {
    res.writeHead(status, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify(body));
  };
  const who = (req) => {
    const m = /^Bearer ([^:]+):(.+)$/.exec(req.headers.authorization || '');
    return m && players.get(m[1])?.token === m[2] ? m[1] : null;
  };
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      const url = new URL(req.url, 'http://x');
      heard.push({ method: req.method, path: url.pathname, body, auth: req.headers.authorization || '' });
      if (req.method === 'POST' && url.pathname === '/v1/players') {
        let name;
        try { name = JSON.parse(body).name; } catch { name = null; }
        if (typeof name !== 'string' || !NAME_RULE.test(name) || name === 'Taken')
          return json(res, 400, { error: 'that name cannot be used' });
        const id = `web${players.size + 1}`;
        players.set(id, { token: `s3cret${id}`, name });
        return json(res, 201, { player: id, token: `s3cret${id}` });
      }
      if (req.method === 'POST' && url.pathname === '/v1/tickets') {
        if (!who(req)) return json(res, 401, { error: 'unknown player' });
        tickets++;
        return json(res, 201, { ticket: `tk${tickets}`, seed: 123456789 + tickets, expires: Math.floor(Date.now() / 1000) + 600 });
      }
      const board = /^\/v1\/boards\/([0-2])$/.exec(url.pathname);
      if (req.method === 'GET' && board) {
        const me = players.get(url.searchParams.get('player'));
        return json(res, 200, {
          board: Number(board[1]),
          top: [{ rank: 1, name: 'Kim', distance: 250.5 + Number(board[1]) }, { rank: 2, name: 'Lee', distance: 199.25 }],
          you: me && board[1] === '1' ? { rank: 7, distance: 101.75 } : null,
        });
      }
      return json(res, 404, { error: 'no such call' });
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}`, heard, stop: () => new Promise((r) => server.close(r)),
  })));
}

function serve(dir, extra) {
  const child = spawn('python3', [path.join(root, 'platforms', 'web', 'serve.py'), dir, '--port', '0', ...extra],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const at = /^ {2}at (\S+)$/m.exec(out);
      if (at) resolve({ url: at[1], stop: () => child.kill() });
    });
    child.on('exit', (code) => reject(new Error(`serve.py ended (${code}): ${errors}`)));
  });
}

function findChromium() {
  if (process.env.TG_CHROMIUM) return process.env.TG_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  return null;
}

async function main() {
  must(fs.existsSync(path.join(siteDir, 'index.html')), 'the site is built');
  const executablePath = findChromium();
  must(executablePath, 'chromium found on PATH');
  const api = await pullServer();
  const site = await serve(siteDir, ['--api', api.url]);
  const flags = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-boards-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath, args: flags, headless: true, viewport: { width: 1100, height: 760 },
  });
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The player types into the browser's prompt: a name the server refuses
  // first, then a good one.
  const prompts = [];
  const answers = ['Taken', 'Web Ada'];
  page.on('dialog', async (d) => {
    prompts.push(d.message());
    await d.accept(answers.shift() ?? '');
  });

  const state = () => page.evaluate(() => window.tillgroveState());
  const waitFor = async (what, test, timeout = 30000) => {
    const start = Date.now();
    let last;
    while (Date.now() - start < timeout) {
      last = await state();
      if (last.ready && test(last)) return last;
      await page.waitForTimeout(25);
    }
    throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
  };
  const click = async (s, px, py) => {
    const r = await page.evaluate(() => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return { left: b.left, top: b.top, width: b.width, height: b.height };
    });
    // Held over a few updates, as a finger would be: a button sees the press.
    await page.mouse.move(r.left + px * r.width / s.viewport[0], r.top + py * r.height / s.viewport[1]);
    await page.mouse.down();
    const from = (await state()).updates;
    await waitFor('the press seen', (x) => x.updates >= from + 3);
    await page.mouse.up();
  };
  const openBoards = async () => {
    let s = await waitFor('the main menu', (x) => x.mode === MAINMENU && x.buttons.OpenFeint);
    const from = s.updates;
    s = await waitFor('the buttons in place', (x) => x.updates > from + 90);
    await click(s, ...s.buttons.OpenFeint);
  };
  const dismiss = async () => {
    const s = await state();
    await click(s, s.viewport[0] / 2, s.viewport[1] / 2);
  };

  try {
    await page.goto(site.url);
    let s = await waitFor('the game', (x) => x.online);
    check(s.online.server === new URL(site.url).origin && s.online.player === '',
      `the page reaches the pull server on its own origin (${s.online.server}), no player yet`);

    await openBoards();
    s = await waitFor('the Hot Farm board', (x) => x.panel && x.panel[0] === 'Hot Farm');
    check(prompts.length === 2 && /Pick a name/.test(prompts[0]) && /that name cannot be used/.test(prompts[1]),
      `the name is asked with the browser's prompt, and asked again with the server's reason (${JSON.stringify(prompts)})`);
    check(s.online.player === 'Web Ada', `the player is made as "${s.online.player}"`);
    check(s.panel[1] === '1. Kim  250.50 ft' && s.panel[2] === '2. Lee  199.25 ft' && s.panel[3] === 'Web Ada: no ranked pull yet',
      `the board shows its top rows and the player's place: ${JSON.stringify(s.panel)}`);
    await dismiss();
    s = await waitFor('the Super Farm board', (x) => x.panel && x.panel[0] === 'Super Farm');
    check(s.panel.includes('Web Ada: rank 7, 101.75 ft'), `the player's own rank and best: ${JSON.stringify(s.panel)}`);
    await dismiss();
    s = await waitFor('the Super Stock board', (x) => x.panel && x.panel[0] === 'Super Stock');
    await dismiss();
    s = await waitFor('a ticket held', (x) => x.online.ticket && !x.panel);
    check(true, 'one pull ticket is held ahead of the next pull');
    const ticketCall = api.heard.find((h) => h.path === '/v1/tickets');
    check(ticketCall && ticketCall.auth === 'Bearer web1:s3cretweb1',
      `the ticket is asked with the player's token (${ticketCall && ticketCall.auth})`);

    // The player is kept beside the save: a reload knows them.
    await page.reload();
    s = await waitFor('the game again', (x) => x.online);
    check(s.online.player === 'Web Ada', 'after a reload the player is still known');
    await openBoards();
    s = await waitFor('the board again', (x) => x.panel && x.panel[0] === 'Hot Farm');
    check(prompts.length === 2, 'and no name is asked again');
    for (let i = 0; i < 3; i++) {
      await dismiss();
      await page.waitForTimeout(100);
    }
    await waitFor('no box', (x) => !x.panel);

    // The pull server goes away: the boards on the device show.
    await api.stop();
    await openBoards();
    s = await waitFor('the local boards', (x) => x.panel && x.panel[0] === 'Leaderboards');
    check(/^Offline/.test(s.panel[1]) && s.panel.some((l) => /^Hot Farm: /.test(l)),
      `offline the boards on the device show: ${JSON.stringify(s.panel)}`);
    check(errors.length === 0, `no page error (${errors.join('; ')})`);
  } finally {
    await context.close();
    site.stop();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
  console.log(failures ? `${failures} check(s) failed` : 'all leaderboard checks passed');
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.log(`FAIL ${e.message}`);
  process.exit(1);
});
