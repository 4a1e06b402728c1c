// The service worker: keeps one whole version of the game and serves it, so
// a second visit fetches nothing and the game plays with the network off.
//
// It lives at one fixed address (sw.js); its bytes name the version. A new
// version installs into a cache of its own in the background and takes over
// once that copy is whole, so the next start is the new version's with no
// wait and no second load. A page still running an older version keeps
// getting that version's files, from that version's copy: a page and the
// files it loads always come from one version, and an older copy is deleted
// only once no page could still be using it.

const VERSION = '@VERSION@';
const FILES = /*@FILES@*/[];  // index.html first; the rest have hashed names
const CACHE = 'tillgrove-' + VERSION;
const OURS = new Set(FILES);

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // The page must be this version's, not a newer one served meanwhile.
    const page = await fetch('index.html', { cache: 'no-cache' });
    const text = await page.clone().text();
    if (!page.ok || !text.includes(VERSION)) throw new Error('index.html is not version ' + VERSION);
    await cache.put('index.html', page);
    // The hashed files never change: the browser's cache has them already.
    await cache.addAll(FILES.filter((f) => f !== 'index.html'));
    // Whole: the next start needs no hand-over (a page's request to take
    // over may go unanswered in Chromium, leaving the start waiting).
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

// Older versions' copies go when a page of this version says it runs, no
// newer version waits beside this one, and no other page is open that might
// still be an older version's.
async function tidy(asker) {
  if (self.registration.installing || self.registration.waiting) return;
  const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  if (pages.some((p) => p.id !== asker)) return;
  for (const key of await caches.keys())
    if (key.startsWith('tillgrove-') && key !== CACHE) await caches.delete(key);
}

self.addEventListener('message', (event) => {
  // Which version serves a page: asked by the page's tests.
  if (event.data === 'tillgrove-version' && event.ports[0]) event.ports[0].postMessage(VERSION);
  else if (event.data && event.data.tidy === VERSION && event.source)
    event.waitUntil(tidy(event.source.id));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '') name = 'index.html';
  if (!OURS.has(name) && !/\.[0-9a-f]{12}\.[a-z]+$/.test(name)) return;
  event.respondWith((async () => {
    const hit = await (await caches.open(CACHE)).match(name);
    if (hit) return hit;
    // A page of an older version still running finds its files in its own copy.
    if (name !== 'index.html') {
      const older = await caches.match(name);
      if (older) return older;
    }
    return fetch(request);
  })());
});
