// Measures the web build as a phone sees it, in Debian's headless chromium against the real
// service on loopback (360 x 640 CSS pixels, DPR 2, touch), for the before/after table:
//  - the bytes before the first frame (compressed, as served: the browser's network events);
//  - the first frame on an emulated slow 4G link (562 ms round trip, 1.47 Mbit/s down, 0.675 up),
//    on a first visit (a fresh profile) and on a repeat visit (the same profile), with the bytes
//    the repeat visit transferred;
//  - an offline start after a first visit: the time to the menu, or "fails";
//  - the page's own work per frame (requestAnimationFrame callbacks) at CPU throttle 4x during a
//    busy game (three balls, a dozen cubes): median and p95 in ms, and the share of frames over
//    16.7 ms;
//  - frames per second of that game at DPR 3 and DPR 2 (no throttle), and their ratio.
//
//   node bench/web-page.mjs --site build-web/site --service build-rel/server/rollguard-leaderboard
//                           [--rounds 3] [--seconds 5] [--label NAME] [--parts visits,play]
// Prints one JSON object: the median of the rounds for each figure, and every round's value. Uses
// the browser test's puppeteer-core (tests/browser, npm ci). Compare two builds by running it for
// each in turn, alternating, pinned to the same cores (taskset -c).
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {createRequire} from "node:module";
import {fileURLToPath} from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "tests", "browser", "package.json"));
const puppeteer = require("puppeteer-core");
const {startSite} = await import(path.join(here, "..", "tests", "browser", "site.mjs"));

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf("--" + name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const site = path.resolve(option("site", "build-web/site"));
const service = path.resolve(option("service", "build-rel/server/rollguard-leaderboard"));
const rounds = Number(option("rounds", "3"));
const seconds = Number(option("seconds", "5"));
const label = option("label", site);
const parts = option("parts", "visits,play").split(",");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "rollguard-bench-"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const slow4g = {offline: false, latency: 562, downloadThroughput: (1.47e6 / 8), uploadThroughput: (0.675e6 / 8)};
const noLimit = {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1};
const phone = {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const flags = ["--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--use-angle=swiftshader"];
if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();

function check(ok, message) {
  if (!ok) throw new Error(message);
}

// The network events of a page and of its service worker, and the link's conditions on both.
class Network {
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
    this.sessions = [];
    this.requests = [];
    this.conditions = noLimit;
  }
  async listen(session) {
    this.sessions.push(session);
    await session.send("Network.enable");
    await session.send("Network.setCacheDisabled", {cacheDisabled: false});
    await session.send("Network.emulateNetworkConditions", this.conditions);
    const byId = new Map();
    session.on("Network.requestWillBeSent", (e) => {
      const r = {url: e.request.url, sentAtMs: e.wallTime * 1000, bytes: 0};
      byId.set(e.requestId, r);
      this.requests.push(r);
    });
    session.on("Network.loadingFinished", (e) => {
      const r = byId.get(e.requestId);
      if (r) r.bytes = e.encodedDataLength;
    });
  }
  static async of(browser, page) {
    const n = new Network(browser, page);
    await n.listen(await page.createCDPSession());
    return n;
  }
  async addWorker() {
    const target = this.browser.targets().find((t) => t.type() === "service_worker");
    if (target) await this.listen(await target.createCDPSession());
  }
  async set(conditions) {
    this.conditions = conditions;
    await Promise.all(this.sessions.map((s) => s.send("Network.emulateNetworkConditions", conditions)));
  }
  bytesBetween(startMs, endMs) {
    return this.requests.filter((r) => r.sentAtMs >= startMs && r.sentAtMs <= endMs).reduce((s, r) => s + r.bytes, 0);
  }
}

const url = (address) => address + "/?lang=en&seed=3";

// Loads the page and waits for its first frame: milliseconds from the navigation's start, and the
// bytes of the requests sent before that frame.
async function firstFrame(page, network, address, timeoutMs = 120000) {
  const startMs = Date.now();
  await page.goto(url(address), {waitUntil: "domcontentloaded", timeout: timeoutMs});
  await page.waitForFunction(() => window.Module && Module.rollguardFirstFrameMs > 0, {timeout: timeoutMs, polling: 20});
  const {ms, wallMs} = await page.evaluate(() => ({
    ms: Module.rollguardFirstFrameMs, wallMs: performance.timeOrigin + Module.rollguardFirstFrameMs}));
  return {ms: Math.round(ms), bytes: network.bytesBetween(startMs - 1, wallMs)};
}

async function openBrowser(name) {
  return puppeteer.launch({executablePath, headless: true, args: flags, userDataDir: path.join(work, name),
    protocolTimeout: 180000});
}

async function phonePage(browser, viewport = phone) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  return page;
}

// What a first visit leaves behind has settled: the music fetched, a service worker ready.
async function settle(page) {
  await page.evaluate(() => {
    const worker = navigator.serviceWorker && navigator.serviceWorker.getRegistration
      ? navigator.serviceWorker.getRegistration().then((r) => (r ? navigator.serviceWorker.ready : null)) : null;
    return Promise.race([worker, new Promise((r) => setTimeout(r, 20000))]);
  });
  await sleep(3000);
}

async function visits(address, round) {
  const browser = await openBrowser("visits-" + round);
  try {
    let page = await phonePage(browser);
    let network = await Network.of(browser, page);
    await network.set(slow4g);
    const cold = await firstFrame(page, network, address);
    await network.set(noLimit);
    await settle(page);
    await page.close();

    page = await phonePage(browser);
    network = await Network.of(browser, page);
    await network.addWorker();
    await network.set(slow4g);
    const repeat = await firstFrame(page, network, address);
    await network.set(noLimit);
    await settle(page);

    // Offline after those visits: the menu, or the browser's error page.
    await network.addWorker();
    await network.set({...noLimit, offline: true});
    let offline = null;
    try {
      const startMs = Date.now();
      await page.reload({waitUntil: "domcontentloaded", timeout: 10000});
      await page.waitForFunction(() => window.Module && Module.rollguardDump &&
                                 Module.rollguardDump().active.includes("BtnJugar"), {timeout: 10000, polling: 20});
      offline = Date.now() - startMs;
    } catch (e) {
      offline = null;
    }
    return {cold, repeat, offline};
  } finally {
    await browser.close();
  }
}

async function tap(page, what) {
  const spot = await page.evaluate((w) => {
    const r = Module.rollguardLocate(w);
    const box = Module.canvas.getBoundingClientRect();
    return r && {x: box.left + (r.x + r.w / 2) * box.width, y: box.top + (r.y + r.h / 2) * box.height};
  }, what);
  if (spot) await page.touchscreen.tap(spot.x, spot.y);
  await sleep(60);
}

// A busy game: three balls, a dozen cubes, then `seconds` of play.
async function busyGame(page) {
  await tap(page, "BtnTancarInstruccions");
  await sleep(300);
  await tap(page, "BtnJugar");
  await sleep(800);
  await page.evaluate(() => Module.rollguardCommand("pickup Triplicar 0 0"));
  await page.evaluate(() => Module.rollguardCommand("ball 0 0 2 1"));
  for (let k = 0; k < 12; ++k) await tap(page, `cell ${(k * 3) % 10} ${(k * 7) % 10}`);
  await sleep(500);
  const before = await page.evaluate(() => ({frame: Module.rollguardDump().frame, t: performance.now(),
    work: window.rollguardFrameWork.length}));
  await sleep(seconds * 1000);
  const after = await page.evaluate((from) => ({
    frame: Module.rollguardDump().frame, t: performance.now(), estat: Module.rollguardDump().estat,
    work: window.rollguardFrameWork.slice(from)}), before.work);
  check(after.frame > before.frame, "the game did not run");
  return {fps: (after.frame - before.frame) / ((after.t - before.t) / 1000), work: after.work, estat: after.estat};
}

// The page's own work in each animation frame: the time inside its requestAnimationFrame callbacks.
function countFrameWork() {
  const raf = window.requestAnimationFrame.bind(window);
  window.rollguardFrameWork = [];
  window.requestAnimationFrame = (callback) => raf((t) => {
    const start = performance.now();
    try {
      callback(t);
    } finally {
      window.rollguardFrameWork.push(performance.now() - start);
    }
  });
}

async function play(address, round, viewport, throttle) {
  const browser = await openBrowser("play-" + round + "-" + viewport.deviceScaleFactor + "-" + throttle);
  try {
    const page = await phonePage(browser, viewport);
    await page.evaluateOnNewDocument(countFrameWork);
    const session = await page.createCDPSession();
    await page.goto(url(address) + "&noworker=1", {waitUntil: "domcontentloaded"});
    await page.waitForFunction(() => window.Module && Module.rollguardFirstFrameMs > 0, {timeout: 60000, polling: 20});
    await session.send("Emulation.setCPUThrottlingRate", {rate: throttle});
    const game = await busyGame(page);
    await session.send("Emulation.setCPUThrottlingRate", {rate: 1});
    const work = game.work.slice().sort((a, b) => a - b);
    const at = (q) => work[Math.min(work.length - 1, Math.floor(q * work.length))];
    return {fps: game.fps, medianMs: at(0.5), p95Ms: at(0.95), lateShare: work.filter((w) => w > 1000 / 60).length / work.length,
      frames: work.length, canvas: await page.evaluate(() => Module.canvas.width + "x" + Module.canvas.height)};
  } finally {
    await browser.close();
  }
}

const median = (values) => {
  const v = values.filter((x) => x !== null && x !== undefined).sort((a, b) => a - b);
  return v.length === 0 ? null : v[Math.floor(v.length / 2)];
};
const round1 = (x) => (typeof x !== "number" || Number.isNaN(x) ? null : Number(x.toFixed(1)));

async function main() {
  const {address, stop} = await startSite({service, site, work});
  const all = [];
  try {
    for (let round = 0; round < rounds; ++round) {
      const none = {cold: {}, repeat: {}, offline: null};
      const v = parts.includes("visits") ? await visits(address, round) : none;
      const played = parts.includes("play");
      const work = played ? await play(address, round, phone, 4) : {};
      const dpr2 = played ? await play(address, round, phone, 1) : {};
      const dpr3 = played ? await play(address, round, {...phone, deviceScaleFactor: 3}, 1) : {};
      all.push({v, work, dpr2, dpr3});
    }
  } finally {
    stop();
    fs.rmSync(work, {recursive: true, force: true});
  }
  const pick = (f) => all.map(f);
  const result = {
    label,
    bytesBeforeFirstFrame: median(pick((r) => r.v.cold.bytes)),
    slow4gColdFirstFrameMs: median(pick((r) => r.v.cold.ms)),
    slow4gRepeatFirstFrameMs: median(pick((r) => r.v.repeat.ms)),
    repeatBytesBeforeFirstFrame: median(pick((r) => r.v.repeat.bytes)),
    offlineStartMs: all.every((r) => r.v.offline === null) ? "fails" : median(pick((r) => r.v.offline)),
    frameWorkThrottle4x: {medianMs: round1(median(pick((r) => r.work.medianMs))), p95Ms: round1(median(pick((r) => r.work.p95Ms))),
      lateShare: round1(100 * median(pick((r) => r.work.lateShare))) + " %"},
    fpsDpr2: round1(median(pick((r) => r.dpr2.fps))),
    fpsDpr3: round1(median(pick((r) => r.dpr3.fps))),
    dpr3OverDpr2: round1(median(pick((r) => r.dpr3.fps / r.dpr2.fps)) * 10) / 10,
    canvas: {dpr2: all[0].dpr2.canvas, dpr3: all[0].dpr3.canvas},
    rounds: all.map((r) => ({cold: r.v.cold, repeat: r.v.repeat, offlineMs: r.v.offline,
      p95Ms: round1(r.work.p95Ms), fpsDpr2: round1(r.dpr2.fps), fpsDpr3: round1(r.dpr3.fps)})),
  };
  console.log(JSON.stringify(result, null, 1));
}

main().catch((e) => {
  console.error("web bench failed: " + e.message);
  fs.rmSync(work, {recursive: true, force: true});
  process.exit(1);
});
