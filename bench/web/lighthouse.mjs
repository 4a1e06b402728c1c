// Lighthouse (the npm version pinned in bench/web/package.json, mobile
// preset: a mid-range phone's CPU and a slow 4G link, simulated) on one
// address, in Debian's Chromium: the Performance score, total blocking time,
// largest contentful paint and the longest main-thread task.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, 'package.json'));

export function lighthouseVersion() {
  return require('lighthouse/package.json').version;
}

export async function lighthouseRun(url, chromePath) {
  const { default: lighthouse } = await import('lighthouse');
  const chromeLauncher = await import('chrome-launcher');
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tillgrove-lighthouse-'));
  const flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking'];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  const chrome = await chromeLauncher.launch({ chromePath, chromeFlags: flags, userDataDir });
  try {
    const result = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: ['performance'] });
    const lhr = result.lhr;
    const tasks = (lhr.audits['long-tasks'] && lhr.audits['long-tasks'].details && lhr.audits['long-tasks'].details.items) || [];
    return {
      version: lhr.lighthouseVersion,
      score: Math.round(lhr.categories.performance.score * 100),
      tbtMs: Math.round(lhr.audits['total-blocking-time'].numericValue),
      lcpMs: Math.round(lhr.audits['largest-contentful-paint'].numericValue),
      longestTaskMs: Math.round(tasks.reduce((m, t) => Math.max(m, t.duration || 0), 0)),
    };
  } finally {
    await chrome.kill();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
}

// Several runs, the median by score: Lighthouse's own advice for a figure.
export async function lighthouseMedian(url, chromePath, runs = 3) {
  const all = [];
  for (let i = 0; i < runs; i++) all.push(await lighthouseRun(url, chromePath));
  all.sort((a, b) => a.score - b.score);
  return { ...all[Math.floor(all.length / 2)], runs: all.map((r) => r.score) };
}
