// Measures the web build as a phone sees it, on loopback in Debian's headless chromium:
//  - the first download before the menu shows (page, script, module, data file), raw and gzip;
//  - the time from navigation to the first menu frame (median of several fresh loads);
//  - frames per second in the phone view (360 x 640, DPR 2) during a busy game (three balls,
//    a dozen cubes), counted from the game's own frame counter over a few seconds.
//
//   node bench/web-page.mjs --site build-web/site --service build-rel/server/rollguard-leaderboard
//                           [--loads 5] [--seconds 5]
// Prints one JSON object. Uses the browser test's puppeteer-core (tests/browser, npm ci).
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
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
const loads = Number(option("loads", "5"));
const seconds = Number(option("seconds", "5"));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "rollguard-bench-"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function sizes() {
  const first = ["index.html", "index.js", "index.wasm", "index.data"];
  const out = {};
  let raw = 0, gz = 0;
  for (const f of first) {
    const bytes = fs.readFileSync(path.join(site, f));
    const packed = zlib.gzipSync(bytes, {level: 9}).length;
    out[f] = {raw: bytes.length, gzip: packed};
    raw += bytes.length;
    gz += packed;
  }
  out.firstDownload = {raw: raw, gzip: gz};
  return out;
}

async function main() {
  const result = {sizes: sizes()};
  const {address, stop} = await startSite({service, site, work});
  const flags = ["--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--use-angle=swiftshader"];
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const phone = {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
  try {
    const times = [];
    for (let i = 0; i < loads; ++i) {
      // A fresh profile each time: nothing cached, as a first visit.
      const browser = await puppeteer.launch({executablePath, headless: true, args: flags,
        userDataDir: path.join(work, "profile-" + i)});
      const page = await browser.newPage();
      await page.setViewport(phone);
      await page.goto(address + "/?lang=en&seed=3", {waitUntil: "domcontentloaded"});
      await page.waitForFunction(() => window.Module && Module.rollguardFirstFrameMs > 0,
        {timeout: 60000, polling: 20});
      times.push(await page.evaluate(() => Module.rollguardFirstFrameMs));
      if (i === loads - 1) result.fps = await busyGame(page);
      await browser.close();
    }
    times.sort((a, b) => a - b);
    result.firstMenuFrameMs = {median: Math.round(times[Math.floor(times.length / 2)]), all: times.map(Math.round)};
  } finally {
    stop();
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log(JSON.stringify(result, null, 1));
}

async function busyGame(page) {
  const tap = async (what) => {
    const spot = await page.evaluate((w) => {
      const r = Module.rollguardLocate(w);
      const box = Module.canvas.getBoundingClientRect();
      return r && {x: box.left + (r.x + r.w / 2) * box.width, y: box.top + (r.y + r.h / 2) * box.height};
    }, what);
    if (spot) await page.touchscreen.tap(spot.x, spot.y);
    await sleep(60);
  };
  await tap("BtnTancarInstruccions");
  await sleep(300);
  await tap("BtnJugar");
  await sleep(800);
  await page.evaluate(() => Module.rollguardCommand("pickup Triplicar 0 0"));
  await page.evaluate(() => Module.rollguardCommand("ball 0 0 2 1"));
  for (let k = 0; k < 12; ++k) await tap(`cell ${(k * 3) % 10} ${(k * 7) % 10}`);
  await sleep(500);
  const before = await page.evaluate(() => ({frame: Module.rollguardDump().frame, t: performance.now()}));
  await sleep(seconds * 1000);
  const after = await page.evaluate(() => {
    const s = Module.rollguardDump();
    return {frame: s.frame, t: performance.now(), balls: s.balls.length, cubes: s.cubes.length, estat: s.estat};
  });
  return {
    framesPerSecond: Number(((after.frame - before.frame) / ((after.t - before.t) / 1000)).toFixed(1)),
    balls: after.balls, cubes: after.cubes, estat: after.estat,
  };
}

main().catch((e) => {
  console.error("web bench failed: " + e.message);
  fs.rmSync(work, {recursive: true, force: true});
  process.exit(1);
});
