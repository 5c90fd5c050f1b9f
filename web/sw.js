// The page's service worker: the game starts and plays with no network after a first visit.
// web/finish-site.mjs fills in the build's hash and the files of an offline start. One cache per
// build, named by its hash: a page and the module, data and music it names always come together,
// and the caches of older builds are deleted once this one takes over (at the next page load).
const BUILD = "@BUILD@";
const PRECACHE = ["@PRECACHE@"];
const CACHE = "rollguard-" + BUILD;
// Asked of the network first, the stored copy only when there is no answer: the page (so a new
// build is taken at the next load) and the service's settings for the page.
const FRESH_FIRST = new Set(["./", "rollguard-settings.toml"]);
const PAGE_WAIT_MS = 4000;  // a network this slow counts as none for the page itself
// What the page fetches once its first frame shows: kept as it comes.
const FETCHED_LATER = /^(music|fonts)\//;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(PRECACHE)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  // The page's request goes out while the worker starts, not after.
  const preload = self.registration.navigationPreload ? self.registration.navigationPreload.enable() : Promise.resolve();
  event.waitUntil(preload.then(() => caches.keys())
    .then((names) => Promise.all(names.filter((n) => n.startsWith("rollguard-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The path under the worker's scope ("./" for the page), or null for another origin or route.
function inScope(url) {
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const rest = url.pathname.slice(scope.pathname.length);
  return rest === "" || rest === "index.html" ? "./" : rest;
}

function withTimeout(promise, ms) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("timed out")), ms);
    promise.then((r) => (clearTimeout(timer), resolve(r)), (e) => (clearTimeout(timer), reject(e)));
  });
}

async function freshFirst(request, key, wait, preloaded = Promise.resolve(undefined)) {
  const cache = await caches.open(CACHE);
  try {
    const network = preloaded.then((reply) => reply || fetch(request));
    const reply = await (wait ? withTimeout(network, wait) : network);
    if (reply.ok) await cache.put(key, reply.clone());
    return reply;
  } catch (e) {
    const kept = await cache.match(key);
    if (kept) return kept;
    throw e;
  }
}

// Hashed names never change: the stored copy is the file. Music and the whole fonts are kept as
// they are fetched.
async function storedFirst(request, key) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(key);
  if (kept) return kept;
  const reply = await fetch(request);
  if (reply.ok && FETCHED_LATER.test(key)) await cache.put(key, reply.clone());
  return reply;
}

// The page asks for its settings as soon as its script runs: the worker asks for them with the
// page itself, so a visit waits one round trip for both instead of two, one after the other.
const SETTINGS = "rollguard-settings.toml";
const AHEAD_MS = 15000;  // an early answer older than this is not handed out
let settingsAhead = null;
function askSettingsAhead() {
  const reply = fetch(new Request(SETTINGS, {cache: "no-cache", credentials: "same-origin"}));
  reply.catch(() => {});  // a failure is the page's own request's to report
  settingsAhead = {reply, at: Date.now()};
}
function takeSettingsAhead() {
  const ahead = settingsAhead;
  settingsAhead = null;
  return ahead && Date.now() - ahead.at < AHEAD_MS ? ahead.reply : Promise.resolve(undefined);
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  const key = inScope(url);
  // The boards' routes are live or nothing: never answered from here, nothing queued.
  if (key === null || /^(lb|verified|top|healthz|metrics)(\/|$)/.test(key)) return;
  if (request.mode === "navigate" || key === "./") {
    askSettingsAhead();
    event.respondWith(freshFirst(request, "./", PAGE_WAIT_MS, event.preloadResponse || Promise.resolve(undefined)));
  } else if (key === SETTINGS) {
    event.respondWith(freshFirst(request, key, 0, takeSettingsAhead()));
  } else if (FRESH_FIRST.has(key)) {
    event.respondWith(freshFirst(request, key, 0));
  } else if (PRECACHE.includes(key) || FETCHED_LATER.test(key)) {
    event.respondWith(storedFirst(request, key));
  }
});
