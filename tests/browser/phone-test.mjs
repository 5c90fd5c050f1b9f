// The web build in a real browser: Debian's chromium, headless, driven by puppeteer-core, in a
// phone context (360 x 640 CSS pixels, device pixel ratio 2, touch), against the real
// leaderboard service serving the page with --web-root on loopback.
//
//   node phone-test.mjs --site build-web/site --service build-test/server/rollguard-leaderboard
//                       [--screenshots DIR] [--measure]
//
// Checks: no page error; the first frame within its download budget (counted from the browser's
// network events); reloads keep the verified board's unstarted ticket (four reloads take no new
// one); audio opens at the first touch of a page load, not before; touches drop cubes in the cells they land on; the page
// hidden pauses the game; a lost game's score saved under a name typed through the text bridge
// (any script, an IME composition, a backspace) and drawn with its own glyphs once the whole fonts
// have arrived after the first frame; the Top 100 shows it from the service; a reload
// keeps the prefs (the instructions do not open again); keys play the game; the back gesture
// pauses and resumes, and on the menu asks to quit ("yes" leaves the page); a game in play holds
// a wake lock; a phone turned sideways pauses with a hint; the browser finds the page
// installable; a second visit comes from the cache; offline, and with the service stopped, the
// game still starts and plays; the canvas's pixel ratio is capped at 2. Exits non-zero with a
// message at the first failed check. Every wait is bounded.
import {launchChromium, openPhonePage, phone} from "./chromium.mjs";
import {check, flag, makeWork, option, run} from "./harness.mjs";
import {startSite} from "./site.mjs";
import fs from "node:fs";
import path from "node:path";

const site = path.resolve(option("site", "build-web/site"));
const service = path.resolve(option("service", "build-test/server/rollguard-leaderboard"));
// The native game that verifies the page's games on the verified board; none: not offered.
const verifier = option("verifier", "") && path.resolve(option("verifier", ""));
const screenshots = option("screenshots", "");
const measure = flag("measure");

// What the first frame may download (compressed, as served), and a second visit at most.
const firstFrameBudget = 1000000;
const repeatVisitBudget = 30 * 1024;

const work = makeWork("rollguard-browser-");
let browser = null, stopSite = () => {};

async function cleanUp() {
  if (browser) await browser.close().catch(() => {});
  stopSite();
  fs.rmSync(work, {recursive: true, force: true});
}

async function launch() {
  browser = await launchChromium(work);
}

async function openPage() {
  // A 404 to the verified board's probe is how a service without that board answers.
  const page = await openPhonePage(browser, (r) => r.status() === 404 && r.url().endsWith("/verified/v1/info"));
  // Vibrations asked of the browser, in order; the screen wake lock's requests and releases.
  await page.evaluateOnNewDocument(() => {
    window.rollguardVibrations = [];
    navigator.vibrate = (p) => (window.rollguardVibrations.push(p), true);
    window.rollguardWakeLocks = [];
    const locks = window.rollguardWakeLocks;
    Object.defineProperty(navigator, "wakeLock", {configurable: true, value: {
      request: (type) => {
        const lock = new EventTarget();
        lock.type = type;
        lock.released = false;
        lock.release = () => {
          lock.released = true;
          locks.push("release");
          lock.dispatchEvent(new Event("release"));
          return Promise.resolve();
        };
        locks.push("request " + type);
        return Promise.resolve(lock);
      },
    }});
  });
  return page;
}

// The browser's network events of a page (and of the service worker, once there is one): what
// each request fetched, whether a cache answered it, and the bytes that came over the wire.
async function recordNetwork(page) {
  const log = new Map();
  const listen = async (session) => {
    await session.send("Network.enable");
    session.on("Network.requestWillBeSent", (e) => {
      log.set(session.id() + e.requestId, {url: e.request.url, sentAtMs: e.wallTime * 1000, bytes: 0, cached: false});
    });
    session.on("Network.responseReceived", (e) => {
      const r = log.get(session.id() + e.requestId);
      if (r) r.cached = e.response.fromDiskCache || e.response.fromServiceWorker || e.response.status === 304;
      if (r) r.status = e.response.status;
    });
    session.on("Network.loadingFinished", (e) => {
      const r = log.get(session.id() + e.requestId);
      if (r) r.bytes = e.encodedDataLength;
    });
  };
  const sessions = [await page.createCDPSession()];
  await listen(sessions[0]);
  return {
    log,
    sessions,
    // The worker's own fetches (from the network or its cache) count as well.
    addWorker: async () => {
      const target = await browser.waitForTarget((t) => t.type() === "service_worker", {timeout: patienceMs});
      const session = await target.createCDPSession();
      sessions.push(session);
      await listen(session);
    },
    since: (startMs, untilMs) => [...log.values()].filter((r) => r.sentAtMs >= startMs && r.sentAtMs <= untilMs),
    offline: (on) => Promise.all(sessions.map((c) => c.send("Network.emulateNetworkConditions",
      {offline: on, latency: 0, downloadThroughput: -1, uploadThroughput: -1}))),
  };
}
const bytesOf = (requests) => requests.reduce((sum, r) => sum + r.bytes, 0);
// When the first frame showed, in the same wall-clock milliseconds as the network events.
const firstFrameWallMs = (page) => page.evaluate(() => performance.timeOrigin + Module.rollguardFirstFrameMs);

const dump = (page) => page.evaluate(() => Module.rollguardDump());

// How long a wait may last before the test fails: long, as a loaded machine drawing with a software
// GPU is slow; a wait ends as soon as what it waits for is there.
const patienceMs = 180000;

// Resolves once the page has drawn `count` more frames (the game steps once a frame, whether it is
// played or watched): its own clock, however busy the machine.
async function afterFrames(page, count) {
  await page.evaluate((n) => new Promise((resolve) => {
    const step = () => (--n > 0 ? requestAnimationFrame(step) : resolve());
    requestAnimationFrame(step);
  }), count);
}

async function waitFor(page, what, predicate) {
  const end = Date.now() + patienceMs;
  let last = null;
  while (Date.now() < end) {
    last = await dump(page);
    if (predicate(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("timed out waiting for " + what + "; last state: estat=" + (last && last.estat) +
                  " active=" + JSON.stringify(last && last.active) + " saved=" + (last && last.hasGuardatPuntuacio) +
                  " requests=" + JSON.stringify(last && last.requests) +
                  " labels=" + JSON.stringify(last && {saved: last.labels.TextPuntuacioGuardada, top: last.labels.TextPuntuacions}));
}

async function loadGame(page, url) {
  await page.goto(url, {waitUntil: "domcontentloaded", timeout: patienceMs});
  await page.waitForFunction(() => window.Module && Module.rollguardFirstFrameMs > 0, {timeout: patienceMs, polling: 50});
  return page.evaluate(() => Module.rollguardFirstFrameMs);
}

// A real touch at the centre of a control or a board cell, as the page shows it, then six frames.
async function touch(page, what) {
  await tap(page, what);
  await afterFrames(page, 6);
}

// The touch alone: for a touch that leaves the page, where no frame of it follows.
async function tap(page, what) {
  const spot = await page.evaluate((w) => {
    const r = Module.rollguardLocate(w);
    if (!r) return null;
    const box = Module.canvas.getBoundingClientRect();
    return {x: box.left + (r.x + r.w / 2) * box.width, y: box.top + (r.y + r.h / 2) * box.height};
  }, what);
  check(spot, "nothing to touch: " + what + " is unknown or hidden");
  await page.touchscreen.tap(spot.x, spot.y);
}

const shown = (state, name) => state.active.includes(name);

async function shot(page, name) {
  if (!screenshots) return;
  fs.mkdirSync(screenshots, {recursive: true});
  await page.screenshot({path: path.join(screenshots, name + ".png")});
}

// The game played in the page, re-played by the native game on the service, stands on the
// verified board with its exact time.
async function checkVerifiedNatively(page, address, name, timeMs) {
  const deadline = Date.now() + 120000;
  for (;;) {
    const seen = (await dump(page)).verified;
    check(seen.status !== "refused", "the verified board refused the page's game: " + seen.reason);
    const reply = await fetch(address + "/verified/v1/top");
    check(reply.ok, "the verified Top 100 answered " + reply.status);
    const entries = (await reply.json()).entries;
    const entry = entries.find((e) => e.name === name);
    if (entry) {
      check(entry.timeMs === timeMs, `the verified time is ${entry.timeMs} ms, the game's ${timeMs} ms`);
      return;
    }
    check(Date.now() < deadline, "the page's game is not on the verified board after 120 s: " + JSON.stringify(seen));
    await new Promise((r) => setTimeout(r, 500));
  }
}

async function main() {
  const started = await startSite({service, site, work, verifier});
  stopSite = started.stop;
  const address = started.address;
  await launch();
  const url = address + "/?lang=en&seed=7";
  const page = await openPage();
  const network = await recordNetwork(page);
  const loadStartMs = Date.now();
  const firstFrameMs = await loadGame(page, url);

  // The first frame waits only for the page, its script, the module and the fonts.
  const firstDownload = network.since(loadStartMs, await firstFrameWallMs(page));
  const firstBytes = bytesOf(firstDownload);
  check(firstBytes <= firstFrameBudget, `the first frame downloaded ${firstBytes} bytes (at most ${firstFrameBudget}): ` +
        firstDownload.map((r) => r.url.replace(address, "") + " " + r.bytes).join(", "));
  check(!firstDownload.some((r) => /\.ogg$/.test(r.url)), "the first frame waited for music");

  // The audio device opens at the first touch or key of a page load, not at start-up.
  check(await page.evaluate(() => !(Module.SDL2 && Module.SDL2.audioContext)), "the audio opened before a touch");

  // A first run: the instructions are open, Exit is not offered.
  let state = await waitFor(page, "the instructions of a first run", (s) => shown(s, "PantallaInstruccions"));
  check(!shown(state, "BtnSortir"), "the menu offers Exit in a page");
  await touch(page, "BtnTancarInstruccions");
  state = await waitFor(page, "the menu", (s) => shown(s, "BtnJugar") && !shown(s, "PantallaInstruccions"));

  // Reloads keep the verified board's unstarted ticket: four reloads take no new one, and the
  // game played next still verifies (below).
  if (verifier) {
    state = await waitFor(page, "a verified ticket in hand", (s) => s.verified.offered && s.verified.ticket === "held");
    for (let i = 0; i < 4; ++i) {
      await page.waitForFunction(() => Module.rollguardPage.persisted(), {timeout: patienceMs});
      await page.reload({waitUntil: "domcontentloaded"});
      await page.waitForFunction(() => window.Module && Module.rollguardFirstFrameMs > 0, {timeout: patienceMs, polling: 50});
      state = await waitFor(page, "the kept ticket in hand after a reload", (s) => s.verified.ticket === "held");
    }
    const asked = [...network.log.values()].filter((r) => /\/verified\/v1\/tickets$/.test(r.url)).length;
    check(asked === 1, `five loads asked for ${asked} verified tickets, not one`);
    state = await waitFor(page, "the menu after the reloads", (s) => shown(s, "BtnJugar"));
  }
  await shot(page, "menu");

  await touch(page, "BtnJugar");
  state = await waitFor(page, "a game in play", (s) => s.estat === "Jugant");
  check(await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext.state) === "running",
    "audio did not start on the first touch");
  check(state.music.playing && state.music.track, "no music plays: " + JSON.stringify(state.music));

  // The browser can vibrate: the switch is offered; switched on, cube drops vibrate through it.
  check(shown(state, "BtnVibracio"), "no vibration switch although the browser can vibrate");
  await touch(page, "BtnVibracio");
  state = await waitFor(page, "vibration switched on", (s) => s.prefs.Vibracio === 1);

  // Touches drop cubes in the cells they land on.
  const vibrationsBefore = await page.evaluate(() => window.rollguardVibrations.length);
  for (const [c, r] of [[2, 3], [7, 6]]) {
    await touch(page, `cell ${c} ${r}`);
    state = await waitFor(page, `a cube in cell ${c} ${r}`, (s) =>
      s.cubes.some((q) => Math.abs(q.x - (c - 4.5)) < 0.01 && Math.abs(q.z - (r - 4.5)) < 0.01));
  }
  const vibrations = await page.evaluate(() => window.rollguardVibrations);
  check(vibrations.length > vibrationsBefore,
    "dropping cubes did not vibrate through the browser: asked " + JSON.stringify(state.vibrations) +
        ", the browser got " + JSON.stringify(vibrations));
  await shot(page, "game");

  // The page hidden pauses the game, as a lost focus does, from the next frame on (the lost focus
  // is part of that frame's input, so a replay of the game pauses it there too).
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", {value: "hidden", configurable: true});
    Object.defineProperty(document, "hidden", {value: true, configurable: true});
    document.dispatchEvent(new Event("visibilitychange"));
  });
  state = await waitFor(page, "the hidden page's game paused", (s) => s.estat === "Pausa" && s.timeScale === 0);
  await page.evaluate(() => {
    delete document.visibilityState;
    delete document.hidden;
    document.dispatchEvent(new Event("visibilitychange"));
  });
  await touch(page, "BtnContinuar");
  await waitFor(page, "the game going on", (s) => s.estat === "Jugant" && s.timeScale === 1);

  // The ball is left alone until it falls off the board.
  state = await waitFor(page, "the game lost", (s) => s.estat === "JocAcabat" && shown(s, "FormulariGuardarPuntuacio"));

  // The name typed through the page's input: a touch on the field focuses it.
  await touch(page, "InputNomUsuari");
  check(await page.evaluate(() => document.activeElement && document.activeElement.id) === "textbridge",
    "touching the name field did not focus the page's input (no phone keyboard)");
  await page.keyboard.type("Zoë Աբ Ωμέγα");
  await page.keyboard.press("Backspace");
  const cdp = await page.createCDPSession();
  await cdp.send("Input.imeSetComposition", {text: "とう", selectionStart: 2, selectionEnd: 2});
  state = await dump(page);
  check(!state.inputs.InputNomUsuari.text.includes("と"), "a composition reached the field before it ended");
  await cdp.send("Input.insertText", {text: "東"});
  const name = "Zoë Աբ Ωμέγ東";
  state = await waitFor(page, "the typed name in the field", (s) => s.inputs.InputNomUsuari.text === name);
  // Armenian is not in the fonts the first frame brings: once the whole fonts have arrived it is
  // drawn with its own glyphs; only the CJK character, in no font of the game, is drawn as U+FFFD.
  await page.waitForFunction(() => Module.rollguardFontsArrived === true, {timeout: patienceMs, polling: 50});
  await afterFrames(page, 2);
  const missing = await page.evaluate(() => Module.rollguardMissingGlyphs());
  check(JSON.stringify(missing) === JSON.stringify([0x6771]),
    "drawn as U+FFFD after the whole fonts arrived: " + missing.map((c) => "U+" + c.toString(16)).join(" "));
  await shot(page, "name-in-other-scripts");

  await touch(page, "BtnGuardarPuntuacio");
  state = await waitFor(page, "the score saved", (s) => s.hasGuardatPuntuacio === true);
  // Where the service offers the verified board, the game went up with its replay: the browser's
  // POST with a binary body was taken.
  if (state.verified.offered && state.verified.game !== "unverified") {
    state = await waitFor(page, "the game taken by the verified board", (s) => s.verified.game === "sent");
    check(state.verified.status !== "", "the verified board gave no status: " + JSON.stringify(state.verified));
  }
  if (verifier) await checkVerifiedNatively(page, address, name, state.tempsJocMs);
  check(await page.evaluate(() => document.activeElement && document.activeElement.id) !== "textbridge",
    "the page's input kept the focus after the field lost it");

  await touch(page, "BtnPuntuacionsGameOver");
  state = await waitFor(page, "the Top 100 with the saved name",
    (s) => shown(s, "PantallaPuntuacions") && (s.labels.TextPuntuacions || "").includes(name));
  await shot(page, "top100");

  // The game just played, watched again in the page to its end (not through the time spent on
  // the game-over screen since), played again, left: the menu.
  const gameMs = state.tempsJocMs;
  await touch(page, "BtnTancarPuntuacions");
  await waitFor(page, "the game-over screen again", (s) => shown(s, "BtnVeureRepeticio"));
  await touch(page, "BtnVeureRepeticio");
  await page.waitForFunction(() => Module.rollguardWatching(), {timeout: patienceMs, polling: 50});
  // The replay's scene is built as watching begins; its game runs from the next frame on.
  await waitFor(page, "the replay showing the game", (s) => s.estat === "Jugant" || s.estat === "JocAcabat");
  await shot(page, "replay");
  const watch = () => page.evaluate(() => Module.rollguardWatch());
  check((await watch()).totalMs === gameMs, "the watch's time is not the game's: " + JSON.stringify(await watch()));
  await page.keyboard.press("4");  // 4x
  await page.waitForFunction(() => Module.rollguardWatch().ended, {timeout: patienceMs, polling: 100});
  const ended = await watch();
  check(ended.playedMs === gameMs, "the watch ended away from the game's end: " + JSON.stringify(ended));
  await shot(page, "replay-ended");
  await touch(page, "replay");
  check(!(await watch()).ended, "Replay did not play the game again");
  await touch(page, "4x");
  await page.waitForFunction(() => Module.rollguardWatch().ended, {timeout: patienceMs, polling: 100});
  await touch(page, "close");
  await page.waitForFunction(() => !Module.rollguardWatching(), {timeout: patienceMs, polling: 50});
  await waitFor(page, "the menu after watching", (s) => shown(s, "BtnJugar") && s.tipusPartida === "Menu");

  // A reload keeps the prefs: no instructions, the name remembered.
  await page.waitForFunction(() => Module.rollguardPage.persisted(), {timeout: patienceMs});
  await page.reload({waitUntil: "domcontentloaded"});
  await page.waitForFunction(() => window.Module && Module.rollguardFirstFrameMs > 0, {timeout: patienceMs, polling: 50});
  state = await waitFor(page, "the menu after a reload", (s) => shown(s, "BtnJugar"));
  await afterFrames(page, 30);  // time for the instructions to open, were they to
  state = await dump(page);
  check(!shown(state, "PantallaInstruccions"), "the instructions opened again after a reload");
  check(state.prefs && state.prefs.NomUsuari === name, "the name was not kept: " + JSON.stringify(state.prefs));

  // A keyboard reaches the game through the page: Tab and Shift+Tab move the focus, Return
  // presses Play, the arrows move the board cursor, Space drops a cube there, Escape pauses.
  check(state.focus.object === "BtnJugar", "the menu did not open with Play focused: " + JSON.stringify(state.focus));
  await page.keyboard.press("Tab");
  await waitFor(page, "Tab moving the focus", (s) => s.focus.object === "BtnInstruccions" && s.focus.shown);
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  await waitFor(page, "Shift+Tab moving the focus back", (s) => s.focus.object === "BtnJugar");
  await page.keyboard.press("Enter");
  await waitFor(page, "Return pressing Play", (s) => s.estat === "Jugant" && s.boardCursor.active);
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowLeft");
  await waitFor(page, "the arrows moving the cursor", (s) => s.boardCursor.col === 3 && s.boardCursor.row === 5);
  await page.keyboard.press("Space");
  await waitFor(page, "Space dropping a cube on the cursor's cell", (s) =>
    s.cubes.some((q) => Math.abs(q.x + 1.5) < 0.01 && Math.abs(q.z - 0.5) < 0.01));

  // A game in play keeps the screen awake.
  await page.waitForFunction(() => window.rollguardWakeLocks.at(-1) === "request screen", {timeout: patienceMs, polling: 50});
  check(await page.evaluate(() => Module.rollguardPage.wakeLocked()), "no wake lock held in play");

  // The phone's back gesture is the back key: it pauses (the lock let go), and a second one resumes.
  await page.evaluate(() => history.back());
  await waitFor(page, "the back gesture pausing", (s) => s.estat === "Pausa" && s.timeScale === 0);
  await page.waitForFunction(() => window.rollguardWakeLocks.at(-1) === "release", {timeout: patienceMs, polling: 50});
  check(await page.evaluate(() => history.state && history.state.rollguard), "the page did not make its history entry again");
  await page.evaluate(() => history.back());
  await waitFor(page, "a second back gesture resuming", (s) => s.estat === "Jugant" && s.timeScale === 1);

  // Turned sideways, the game pauses and the page says to turn the phone upright.
  await page.setViewport({...phone.viewport, width: 640, height: 360, isLandscape: true});
  await waitFor(page, "the game paused in landscape", (s) => s.estat === "Pausa");
  await page.waitForFunction(() => !document.getElementById("upright").hidden, {timeout: patienceMs, polling: 50});
  const hint = await page.evaluate(() => document.getElementById("upright").textContent);
  check(hint === "Turn your phone upright", "the landscape hint says " + JSON.stringify(hint));
  await shot(page, "landscape");
  await page.setViewport(phone.viewport);
  await page.waitForFunction(() => document.getElementById("upright").hidden, {timeout: patienceMs, polling: 50});
  await touch(page, "BtnContinuar");
  await waitFor(page, "the game going on upright", (s) => s.estat === "Jugant");

  await page.keyboard.press("Escape");
  await waitFor(page, "Escape pausing", (s) => s.estat === "Pausa" && s.focus.object === "BtnContinuar");

  // The browser finds the page installable (manifest, icons, service worker).
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  const installable = await network.sessions[0].send("Page.getInstallabilityErrors");
  check(installable.installabilityErrors.length === 0,
    "the browser finds the page not installable: " + JSON.stringify(installable.installabilityErrors));

  // A second visit comes from the cache: the module, the script and the data are not downloaded.
  await network.addWorker();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: patienceMs, polling: 50});
  const againMs = Date.now();
  await loadGame(page, url);
  const again = network.since(againMs, await firstFrameWallMs(page));
  const fetched = again.filter((r) => !r.cached && /\.(js|wasm|data)$/.test(r.url));
  check(fetched.length === 0, "a second visit downloaded " + fetched.map((r) => r.url).join(", "));
  check(bytesOf(again) <= repeatVisitBudget, `a second visit downloaded ${bytesOf(again)} bytes before its first frame`);
  await waitFor(page, "the menu on a second visit", (s) => shown(s, "BtnJugar"));

  // Offline after that visit, and with the service stopped: the game starts and plays.
  const playsOffline = async (what) => {
    await page.reload({waitUntil: "domcontentloaded"});
    await page.waitForFunction(() => window.Module && Module.rollguardFirstFrameMs > 0, {timeout: patienceMs, polling: 50});
    await waitFor(page, "the menu " + what, (s) => shown(s, "BtnJugar"));
    await touch(page, "BtnJugar");
    await waitFor(page, "a game in play " + what, (s) => s.estat === "Jugant");
    await touch(page, "cell 5 5");
    await waitFor(page, "a cube dropped " + what, (s) => s.cubes.length > 0);
  };
  await network.offline(true);
  await playsOffline("offline");
  await network.offline(false);
  stopSite();
  await playsOffline("with the service stopped");

  // Past two device pixels per CSS pixel the canvas is drawn at two.
  const dense = await browser.newPage();
  await dense.emulate({...phone, viewport: {...phone.viewport, deviceScaleFactor: 3}});
  await dense.goto(url, {waitUntil: "domcontentloaded"});
  await dense.waitForFunction(() => window.Module && Module.rollguardFirstFrameMs > 0, {timeout: patienceMs, polling: 50});
  const canvas = await dense.evaluate(() => ({width: Module.canvas.width, css: Module.canvas.getBoundingClientRect().width}));
  check(canvas.width === Math.round(canvas.css * 2), "the canvas at device pixel ratio 3 is " + JSON.stringify(canvas));

  // On the menu the back gesture asks to quit; "yes" goes back to where the player came from.
  await waitFor(dense, "the menu", (s) => shown(s, "BtnJugar"));
  await dense.evaluate(() => history.back());
  await waitFor(dense, "the quit question", (s) => shown(s, "pantallaConfirmacio"));
  await Promise.all([dense.waitForNavigation({timeout: patienceMs}), tap(dense, "btnSi")]);
  check(dense.url() === "about:blank", "answering yes to the quit question went to " + dense.url());
  await dense.close();

  // Offline, nothing reached the boards: their requests failed (the loading state, "couldn't be
  // saved"), and those failures are the only errors the page saw.
  page.errors = page.errors.filter((e) => !/net::ERR|Failed to fetch|fetch.*failed/i.test(e));
  check(page.errors.length === 0, "page errors:\n" + page.errors.join("\n"));
  if (measure) console.log(JSON.stringify({firstFrameMs: Math.round(firstFrameMs), firstFrameBytes: firstBytes,
    repeatVisitBytes: bytesOf(again), firstDownload, again}));
  console.log("browser test: all checks passed");
}

run("browser test", main, cleanUp);
