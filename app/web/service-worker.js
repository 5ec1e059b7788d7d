// The game's service worker (tools/web-site writes the build's version and files in): the
// site's files are kept in one cache per build, so that a second visit and an offline one
// start from it. A new build is a new worker (its version differs), which fills its own
// cache, takes over and deletes the caches of older builds.
var CACHE = 'chargeline-@VERSION@';
var FILES = @FILES@;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Asked of the server, not of the browser's HTTP cache: that may still hold an older build.
    return cache.addAll(FILES.map(function (name) { return new Request(name, {cache: 'no-cache'}); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('chargeline-') == 0 && name != CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  if (event.request.method != 'GET') return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, {ignoreSearch: true}).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
