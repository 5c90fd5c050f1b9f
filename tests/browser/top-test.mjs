// The boards' page (/top) in a real browser: Debian's chromium, headless, driven by
// puppeteer-core in a phone context (360 x 640 CSS pixels, device pixel ratio 2, touch), against
// the real leaderboard service with its verified board and a native game verifying.
//
//   node top-test.mjs --site build-web/site --service build-test/server/rollguard-leaderboard
//                     --verifier build-test/rollguard [--screenshots DIR]
//
// A daily game is played headless by the native game on a ticket of the day and sent to the
// service, which verifies it. Checks: the page lists it on the day's board, complete without JavaScript
// and no wider than the phone; its Watch link opens the game's page, which downloads the entry and
// plays it in its own canvas to the game's end with the game's time; closing the watch leaves the
// game at its menu on the verified board. Exits non-zero with a message at the first failed
// check. Every wait is bounded.
import {execFile} from "node:child_process";
import {launchChromium, openPhonePage, phone} from "./chromium.mjs";
import {check, makeWork, option, run as runTest} from "./harness.mjs";
import {startSite} from "./site.mjs";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import {promisify} from "node:util";

const run = promisify(execFile);

const site = path.resolve(option("site", "build-web/site"));
const service = path.resolve(option("service", "build-test/server/rollguard-leaderboard"));
const verifier = path.resolve(option("verifier", "build-test/rollguard"));
const screenshots = option("screenshots", "");

// How long a wait may last before the test fails; each ends as soon as its condition holds.
const patienceMs = 180000;
// The native game's game is played with no touch: the ball is lost on its own, within a minute.
const idleSecondsAtMost = 60;
const player = "Dä<b>y & \"Night\"";

const work = makeWork("rollguard-top-");
let browser = null, stopSite = () => {};

async function cleanUp() {
  if (browser) await browser.close().catch(() => {});
  stopSite();
  fs.rmSync(work, {recursive: true, force: true});
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

async function json(reply, what) {
  const text = await reply.text();
  check(reply.ok, what + " answered " + reply.status + ": " + text);
  return text ? JSON.parse(text) : {};
}

// The day's ticket as the native game's verified board sees it: a stand-in for the service's
// verified address that hands out `ticket` (a daily ticket the test took) to every ticket request,
// and takes the game's start without passing it on (the test starts the ticket when it sends the
// game). Nothing else is answered; the game's probe gets the service's own `info`.
function ticketDesk(verified, ticket) {
  const desk = http.createServer((req, res) => {
    const answer = (status, body) => {
      res.writeHead(status, {"Content-Type": "application/json"});
      res.end(body === undefined ? "" : JSON.stringify(body));
    };
    if (req.method === "GET" && req.url === "/verified/v1/info") {
      fetch(verified + "info").then((r) => r.text()).then((text) => answer(200, JSON.parse(text)), () => answer(502));
    } else if (req.method === "POST" && req.url === "/verified/v1/tickets") {
      answer(201, {ticket: ticket.ticket, seed: ticket.seed, expiresInSeconds: ticket.expiresInSeconds});
    } else if (req.method === "POST" && req.url === "/verified/v1/tickets/" + ticket.ticket + "/start") {
      answer(204);
    } else {
      answer(404, {error: "not here"});
    }
  });
  return new Promise((resolve) => desk.listen(0, "127.0.0.1", () => resolve(desk)));
}

// The native game, headless, from its menu: its verified board takes the desk's ticket, the game
// starts with that ticket's seed and `script` plays it. Its replay file and its dumps (one per
// "dump" line).
async function playNatively(deskPort, script) {
  const dir = path.join(work, "game");
  fs.mkdirSync(dir, {recursive: true});
  fs.writeFileSync(path.join(dir, "settings.toml"), "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n" +
    `verified_url = "http://127.0.0.1:${deskPort}/verified/v1/"\n`);
  fs.writeFileSync(path.join(dir, "prefs.json"), "{\"NoEsLaPrimeraPartida\":1}");
  const menu = "frames 2\nnet-wait 30\nframes 2\nnet-wait 30\nframes 2\ndump\nclick BtnJugar\nframes 1\n";
  fs.writeFileSync(path.join(dir, "script"), menu + script);
  const replay = path.join(dir, "game.rgr");
  fs.rmSync(replay, {force: true});
  const {stdout} = await run(verifier, ["--headless", "--lang", "en", "--mode", "menu",
    "--settings", path.join(dir, "settings.toml"), "--prefs", path.join(dir, "prefs.json"),
    "--script", path.join(dir, "script"), "--replay-out", replay],
  {env: {...process.env, SDL_AUDIODRIVER: "dummy"}, maxBuffer: 64 << 20});
  const dumps = stdout.trim().split("\n").map((line) => JSON.parse(line));
  check(dumps[0].verified.ticket === "held", "the native game took no ticket: " + JSON.stringify(dumps[0].verified));
  return {bytes: fs.readFileSync(replay), dumps: dumps.slice(1)};
}

// The day's game left to itself (the ball is lost on its own), played up to a second past its
// game over: its replay, its time and the frame time it holds from the game's start.
async function recordIdleGame(deskPort) {
  const probe = await playNatively(deskPort, "seconds 1\ndump\n".repeat(idleSecondsAtMost));
  const over = probe.dumps.findIndex((d) => d.estat === "JocAcabat");
  check(over >= 0, "the day's game left to itself did not end in " + idleSecondsAtMost + " s");
  const seconds = over + 2;
  const game = await playNatively(deskPort, "seconds " + seconds + "\ndump\n");
  const last = game.dumps[game.dumps.length - 1];
  check(last.estat === "JocAcabat", "the recorded game did not end: " + last.estat);
  return {bytes: game.bytes, timeMs: last.tempsJocMs, framesMs: seconds * 1000};
}

// Today's verified game: a daily ticket, its game played, started and sent after as much wall time
// as the game's frames took (the service compares them), then verified by the service.
async function playTodaysGame(verified) {
  const ticket = await json(await fetch(verified + "tickets?board=daily", {method: "POST"}), "a daily ticket");
  check(ticket.board === "daily" && ticket.date, "not a daily ticket: " + JSON.stringify(ticket));
  const desk = await ticketDesk(verified, ticket);
  let game = null;
  try {
    game = await recordIdleGame(desk.address().port);
  } finally {
    desk.close();
  }
  await json(await fetch(verified + "tickets/" + ticket.ticket + "/start", {method: "POST"}), "the ticket's start");
  const started = Date.now();
  await pause(game.framesMs - 300);  // the wall time the frames claim: the service checks it
  const sent = await fetch(verified + "tickets/" + ticket.ticket + "/replay?name=" + encodeURIComponent(player) +
    "&time=" + game.timeMs, {method: "POST", body: game.bytes, headers: {"Content-Type": "application/octet-stream"}});
  await json(sent, "the replay sent " + (Date.now() - started) + " ms after the start");
  const deadline = Date.now() + patienceMs;
  for (;;) {
    const status = await json(await fetch(verified + "tickets/" + ticket.ticket), "the ticket's status");
    check(status.status !== "refused", "the daily game was refused: " + status.reason);
    if (status.status === "accepted") return {entry: status.entry, date: ticket.date, timeMs: game.timeMs};
    check(Date.now() < deadline, "the daily game was not decided in time: " + JSON.stringify(status));
    await pause(200);
  }
}

const openPage = () => openPhonePage(browser);

async function shot(page, name) {
  if (!screenshots) return;
  fs.mkdirSync(screenshots, {recursive: true});
  await page.screenshot({path: path.join(screenshots, name + ".png"), fullPage: true});
}

const dump = (page) => page.evaluate(() => Module.rollguardDump());

async function waitFor(page, what, predicate) {
  const end = Date.now() + patienceMs;
  let last = null;
  while (Date.now() < end) {
    last = await dump(page);
    if (predicate(last)) return last;
    await pause(100);
  }
  throw new Error("timed out waiting for " + what + "; last state: estat=" + (last && last.estat) +
                  " active=" + JSON.stringify(last && last.active));
}

// A real touch at the centre of one of the watch's controls, as the page shows it.
async function touchControl(page, what) {
  const spot = await page.evaluate((w) => {
    const r = Module.rollguardLocate(w);
    if (!r) return null;
    const box = Module.canvas.getBoundingClientRect();
    return {x: box.left + (r.x + r.w / 2) * box.width, y: box.top + (r.y + r.h / 2) * box.height};
  }, what);
  check(spot, "nothing to touch: " + what + " is unknown or hidden");
  await page.touchscreen.tap(spot.x, spot.y);
}

// What the day's board on the page holds: its rows' names and their links.
const dailyRows = (page) => page.evaluate(() => [...document.querySelectorAll("#daily-board tbody tr")].map((tr) => ({
  name: tr.querySelector("td.name").textContent,
  watch: (tr.querySelector("td.watch a") || {}).href || "",
})));

async function main() {
  check(fs.existsSync(verifier), "no native game at " + verifier + " to play and verify the daily game");
  const started = await startSite({service, site, work, verifier});
  stopSite = started.stop;
  const address = started.address;
  const verified = address + "/verified/v1/";
  const daily = await playTodaysGame(verified);

  browser = await launchChromium(work);

  // Without JavaScript: every board is there, the day's game with its link, nothing wider than the phone.
  const plain = await openPage();
  await plain.setJavaScriptEnabled(false);
  await plain.goto(address + "/top", {waitUntil: "load", timeout: patienceMs});
  const layout = await plain.evaluate(() => ({
    sections: [...document.querySelectorAll("section h2")].map((h) => h.textContent),
    width: document.documentElement.scrollWidth,
    play: (document.querySelector("a.play") || {}).href || "",
  }));
  check(layout.sections.length === 5, "the page's boards: " + JSON.stringify(layout.sections));
  check(layout.sections[0].includes(daily.date), "the day's board is not first with its date: " + layout.sections[0]);
  check(layout.width <= phone.viewport.width, "the page is " + layout.width + " CSS px wide on a 360 px phone");
  check(layout.play === address + "/?daily=1", "today's game is linked as " + layout.play);
  const rows = await dailyRows(plain);
  check(rows.length === 1 && rows[0].name === player, "the day's board shows " + JSON.stringify(rows));
  check(rows[0].watch === address + "/?watch=" + daily.entry, "the row links to " + rows[0].watch);
  await shot(plain, "top");
  check(plain.errors.length === 0, "errors on the page:\n" + plain.errors.join("\n"));
  await plain.close();

  // With JavaScript, as a player: the row's Watch, touched, opens the game's page playing it.
  const page = await openPage();
  await page.goto(address + "/top", {waitUntil: "load", timeout: patienceMs});
  await Promise.all([page.waitForNavigation({timeout: patienceMs}), page.tap("#daily-board td.watch a")]);
  check(page.url() === address + "/?watch=" + daily.entry, "Watch opened " + page.url());
  await page.waitForFunction(() => window.Module && Module.rollguardWatching && Module.rollguardWatching(),
    {timeout: patienceMs, polling: 50});
  const watch = () => page.evaluate(() => Module.rollguardWatch());
  check((await watch()).totalMs === daily.timeMs, "the watch's time is not the game's " + daily.timeMs + " ms: " +
    JSON.stringify(await watch()));
  await waitFor(page, "the daily game in play in the page", (s) => s.estat === "Jugant");
  await page.waitForFunction(() => Module.rollguardWatch().playedMs > 0, {timeout: patienceMs, polling: 50});
  await shot(page, "watch");
  await page.keyboard.press("4");  // 4x
  await page.waitForFunction(() => Module.rollguardWatch().ended, {timeout: patienceMs, polling: 100});
  const ended = await watch();
  check(ended.playedMs === daily.timeMs, "the watch ended away from the game's end: " + JSON.stringify(ended));
  check((await dump(page)).estat === "JocAcabat", "the game watched did not end in game over");

  // Closed: the game at its menu with the verified board open, the entry not fetched again.
  await touchControl(page, "close");
  await page.waitForFunction(() => !Module.rollguardWatching(), {timeout: patienceMs, polling: 50});
  const after = await waitFor(page, "the verified Top 100 after the watch",
    (s) => s.active.includes("PantallaPuntuacions") && s.verified.board === "verified");
  check(!(await page.evaluate(() => Module.rollguardWatching())), "the entry is watched again");
  check(after.tipusPartida === "Menu", "after the watch the game is at " + after.tipusPartida);
  check(page.errors.length === 0, "errors on the page:\n" + page.errors.join("\n"));
  console.log("top page test: all checks passed");
}

runTest("top page test", main, cleanUp);
