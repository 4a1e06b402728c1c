// The service worker: keeps one whole version of the game and serves it, so
// a second visit fetches nothing and the game plays with the network off.
//
// A new version (a new sw.js, which the page looks for a moment after it
// starts, registering it as sw.js?v=VERSION) is fetched into a cache of its
// own in the background while the page runs on the old one; the page switches
// to it at its next start. A page and the files it loads therefore always
// come from one version.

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
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith('tillgrove-') && key !== CACHE) await caches.delete(key);
    await self.clients.claim();
  })());
});

// The page asks a waiting version to take over when it starts.
self.addEventListener('message', (event) => {
  if (event.data === 'tillgrove-activate') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '') name = 'index.html';
  if (!OURS.has(name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(name);
    return hit || fetch(request);
  })());
});
