// The service worker of vr360's browser build: it lets the installed app start with no network,
// so that installed contents play offline.
//   - Installing, it stores the app shell: the files precache.json names (written with the
//     build), or the page and this folder's own files when there is no such list.
//   - The shell and the page's settings are answered network-first: online, a new build replaces
//     an old one at once (the server revalidates with ETags); offline, the stored copy answers.
//     Files named by their content (vr360.3f2a9c01ab12.wasm) never change: the stored copy
//     answers first, and a new build's copy replaces the earlier ones when it is stored. Files under fonts/ are stored when the page first asks for them (the whole
//     CJK font, only for texts that need it); stored files named by content that the current
//     list does not name are an earlier build's, dropped at install.
//   - The catalogue API (GET /api/channels, /api/contents) is network-first as well, so that an
//     offline start still lists the catalogue last seen. Download tokens (/api/blobsas),
//     thumbnails, streams and packages (/files/, /blobs/) go to the network untouched: the app
//     keeps what it installs itself, and ranges of a movie must reach the server.
//   - Every response it gives carries the isolation headers: a page answered from here without
//     them is not cross-origin isolated, and the app's threads do not start.
'use strict';

const SHELL_CACHE = 'vr360-shell-v1';
const API_CACHE = 'vr360-api-v1';
const OWN_CACHES = [SHELL_CACHE, API_CACHE];
const DEFAULT_SHELL = ['./', 'manifest.webmanifest', 'vr360-web.js', 'vr360-storage.js', 'icons/vr360-192.png', 'icons/vr360-512.png'];
// A name with a content hash, as scripts/stage-web-app.sh gives the large files.
const HASHED = /\.[0-9a-fA-F]{8,}\.[A-Za-z0-9]+$/;
const ON_DEMAND = /^fonts\//;
const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

async function shellList() {
  try {
    const reply = await fetch('precache.json', {cache: 'no-cache'});
    if (reply.ok) {
      const list = await reply.json();
      if (Array.isArray(list)) return ['./', ...list.filter((name) => typeof name === 'string')];
    }
  } catch (error) {
    // no list: the default shell
  }
  return DEFAULT_SHELL;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(SHELL_CACHE);
    const names = await shellList();
    // The page itself must be stored; a missing optional file only leaves a gap in the shell.
    await cache.add(new Request('./', {cache: 'no-cache'}));
    await Promise.allSettled(names.filter((name) => name !== './' && !ON_DEMAND.test(name))
      .map((name) => cache.add(new Request(name, {cache: 'no-cache'}))));
    const current = new Set(names.map((name) => new URL(name, self.registration.scope).href));
    for (const request of await cache.keys()) {
      if (HASHED.test(new URL(request.url).pathname) && !current.has(request.url)) await cache.delete(request);
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      // Only this worker's own earlier caches: the app keeps its installed packages in others.
      if ((name.startsWith('vr360-shell-') || name.startsWith('vr360-api-')) && !OWN_CACHES.includes(name)) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

// `response` with the isolation headers added (a copy; opaque responses stay as they are).
function isolated(response) {
  if (!response || response.type === 'opaque' || response.type === 'opaqueredirect') return response;
  if (response.status === 0) return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of Object.entries(ISOLATION)) {
    if (!headers.has(name)) headers.set(name, value);
  }
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

async function networkFirst(request, cacheName, fallbackKey) {
  const cache = await caches.open(cacheName);
  try {
    const response = await fetch(request);
    if (response.ok && response.status === 200) await cache.put(fallbackKey ?? request, response.clone());
    return isolated(response);
  } catch (error) {
    const stored = (await cache.match(fallbackKey ?? request)) ??
                   (request.mode === 'navigate' ? await cache.match('./') : undefined);
    if (stored) return isolated(stored);
    throw error;
  }
}

// A file named by its content: the stored copy, or the network's, stored in place of the copies
// of earlier builds (the same name with another hash), so that the cache does not grow with each
// build when this worker stays the same.
async function byContent(request) {
  const cache = await caches.open(SHELL_CACHE);
  const stored = await cache.match(request);
  if (stored) return isolated(stored);
  const response = await fetch(request);
  if (response.ok && response.status === 200) {
    const stem = (url) => new URL(url).pathname.replace(/\.[0-9a-fA-F]{8,}(\.[A-Za-z0-9]+)$/, '$1');
    await cache.put(request, response.clone());
    for (const old of await cache.keys()) {
      if (old.url !== request.url && HASHED.test(new URL(old.url).pathname) && stem(old.url) === stem(request.url)) {
        await cache.delete(old);
      }
    }
  }
  return isolated(response);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  const path = url.pathname;
  if (path.startsWith('/files/') || path.startsWith('/blobs/') || path.startsWith('/auth/')) return;
  if (request.headers.has('range')) return;
  if (path.startsWith('/api/')) {
    if (path === '/api/channels' || path === '/api/contents') {
      event.respondWith(networkFirst(request, API_CACHE));
    }
    return;
  }
  if (!url.href.startsWith(scope.href)) return;
  // A navigation (the page with any query, "?script=..." among them) falls back to the stored
  // page; other files to their own stored copy.
  const key = request.mode === 'navigate' ? new Request(url.origin + url.pathname) : undefined;
  if (HASHED.test(path)) {
    event.respondWith(byContent(request));
    return;
  }
  event.respondWith(networkFirst(request, SHELL_CACHE, key));
});
