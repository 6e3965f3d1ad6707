// Keeps every file of the page, so that after the first visit it works with no network.
'use strict';
const CACHE = 'soramina-@VERSION@';
const BOOKS = 'soramina-books';  // teachers' word books the page keeps (web/books.js), not this build's
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('soramina-') && n !== CACHE && n !== BOOKS).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The kept copy first: the files of one build belong together.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((kept) => kept || fetch(request)));
});
