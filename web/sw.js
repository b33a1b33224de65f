// The page's service worker: it keeps the whole build in one cache named after the build's version
// (scripts/web/build writes the name and the file list in), so the game starts without the network
// once it has been loaded, and every file of one start comes from one build.
//
// A new build has a new name: its worker fetches all of it, asking the server whether what the
// browser holds is still current (a file the page has just loaded costs a 304), takes over, and
// deletes the caches of older builds, so no wasm of one build runs beside the data of
// another. A page already running keeps the files it has loaded; the next start is the new build.
const cacheName = 'tidewick-@BUILD_VERSION@';
const files = @BUILD_FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    await cache.addAll(files.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name !== cacheName && name.startsWith('tidewick-')) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The options of a start live in the address (index.html?autoplay&levels=3), so a file is found
// whatever the query says; what the cache does not hold goes to the network as usual.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const found = await cache.match(request, { ignoreSearch: true });
    return found || fetch(request);
  })());
});
