// Every screen of the page, photographed in the phone context of phone-test.mjs (360 x 640 CSS
// pixels, device pixel ratio 2, touch), for the look-and-feel table in docs/. The leaderboard
// services are already running; this serves the page's files itself, with the settings file given
// (so the page can carry the ads identifiers a launcher adds), passes /lb/ and /verified/ on to
// the service, drives the page and takes the pictures.
//
//   node screens.mjs --site DIR --service http://127.0.0.1:PORT --record-service http://127.0.0.1:PORT2
//                    --settings FILE --record-settings FILE2 --out DIR --prefix NAME
//
// --service keeps a board of many rows (and the verified board); --record-service one whose best
// time any game beats. Screens: menu, game, pause, a dialog, game over, the name being typed, the
// rewarded video, instructions, credits, Top 100, verified Top 100, a watched replay and its end,
// game over with a record. Works with pages that have no "ended" state of the watch (it then
// photographs the watch once the game's end has been shown).
import {launchChromium, phone} from "./chromium.mjs";
import {option} from "./harness.mjs";
import {servePage} from "./pageserver.mjs";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const site = path.resolve(option("site", "build-web/site"));
const service = option("service", "");
const recordService = option("record-service", "");
const settings = option("settings", "");
const recordSettings = option("record-settings", "");
const out = path.resolve(option("out", "shots"));
const prefix = option("prefix", "page");
const patienceMs = 180000;

const dump = (page) => page.evaluate(() => Module.rollguardDump());
const shown = (state, name) => state.active.includes(name);
const command = (page, line) => page.evaluate((l) => Module.rollguardCommand(l), line);

async function afterFrames(page, count) {
  await page.evaluate((n) => new Promise((resolve) => {
    const step = () => (--n > 0 ? requestAnimationFrame(step) : resolve());
    requestAnimationFrame(step);
  }), count);
}

async function waitFor(page, what, predicate) {
  const end = Date.now() + patienceMs;
  while (Date.now() < end) {
    const state = await dump(page);
    if (predicate(state)) return state;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("timed out waiting for " + what);
}

async function touch(page, what) {
  const spot = await page.evaluate((w) => {
    const r = Module.rollguardLocate(w);
    if (!r) return null;
    const box = Module.canvas.getBoundingClientRect();
    return {x: box.left + (r.x + r.w / 2) * box.width, y: box.top + (r.y + r.h / 2) * box.height};
  }, what);
  if (!spot) throw new Error("nothing to touch: " + what);
  await page.touchscreen.tap(spot.x, spot.y);
  await afterFrames(page, 6);
}

async function shot(page, name) {
  await afterFrames(page, 10);
  await page.screenshot({path: path.join(out, `${prefix}-${name}.png`)});
  console.log("shot " + name);
}

async function open(browser, address) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate(phone);
  await page.goto(address + "/?lang=en&seed=7", {waitUntil: "domcontentloaded", timeout: patienceMs});
  await page.waitForFunction(() => window.Module && Module.rollguardFirstFrameMs > 0, {timeout: patienceMs, polling: 50});
  return page;
}

// The menu, the first run's instructions closed.
async function toMenu(page) {
  const state = await waitFor(page, "the menu", (s) => shown(s, "BtnJugar") || shown(s, "PantallaInstruccions"));
  if (shown(state, "PantallaInstruccions")) await touch(page, "BtnTancarInstruccions");
  await waitFor(page, "the menu", (s) => shown(s, "BtnJugar") && !shown(s, "PantallaInstruccions"));
}

// A game played from the menu to its loss (the ball left alone).
async function playToTheEnd(page) {
  await touch(page, "BtnJugar");
  await waitFor(page, "a game", (s) => s.estat === "Jugant");
  return waitFor(page, "the game lost", (s) => s.estat === "JocAcabat" && shown(s, "FormulariGuardarPuntuacio"));
}

async function main() {
  fs.mkdirSync(out, {recursive: true});
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "rollguard-screens-"));
  const browser = await launchChromium(work, 120000);
  const main = await servePage({site, settingsFile: settings, serviceAddress: service});
  const record = recordService ? await servePage({site, settingsFile: recordSettings, serviceAddress: recordService}) : null;
  const url = main.address;
  try {
    let page = await open(browser, url);
    await waitFor(page, "the instructions of a first run", (s) => shown(s, "PantallaInstruccions"));
    await shot(page, "instructions");
    await touch(page, "BtnTancarInstruccions");
    await waitFor(page, "the banner", (s) => s.ads.some((e) => e.startsWith("banner-shown")));
    await shot(page, "menu");
    await touch(page, "BtnCredits");
    await shot(page, "credits");
    await touch(page, "BtnTancarCredits");
    await touch(page, "BtnPuntuacions");
    await waitFor(page, "the rows", (s) => (s.labels.TextPuntuacions || "").includes("Marta"));
    await shot(page, "top100");
    if ((await dump(page)).active.includes("BtnTaulerVerificat")) {
      await touch(page, "BtnTaulerVerificat");
      await afterFrames(page, 60);
      await shot(page, "verified");
    }
    await touch(page, "BtnTancarPuntuacions");

    await touch(page, "BtnJugar");
    await waitFor(page, "a game", (s) => s.estat === "Jugant");
    for (const cell of ["cell 2 3", "cell 5 5", "cell 7 6"]) await touch(page, cell);
    await shot(page, "game");
    await command(page, "back");
    await waitFor(page, "the pause", (s) => s.estat === "Pausa");
    await shot(page, "pause");
    await touch(page, "BtnMenuPrincipalPausa");
    await waitFor(page, "the dialog", (s) => shown(s, "pantallaConfirmacio"));
    await shot(page, "dialog");
    await touch(page, "btnNo");
    await touch(page, "BtnContinuar");
    await waitFor(page, "the game lost", (s) => s.estat === "JocAcabat" && shown(s, "FormulariGuardarPuntuacio"));
    await afterFrames(page, 60);
    await shot(page, "gameover");
    await touch(page, "InputNomUsuari");
    await page.keyboard.type("Newbie K");
    await waitFor(page, "the typed name", (s) => s.inputs.InputNomUsuari.text.length > 0);
    await shot(page, "typing");
    await touch(page, "BtnVeureRepeticio");
    await page.waitForFunction(() => Module.rollguardWatching(), {timeout: patienceMs, polling: 50});
    await waitFor(page, "the replay showing the game", (s) => s.estat === "Jugant");
    await afterFrames(page, 240);
    await shot(page, "replay");
    await page.keyboard.press("4");
    if (await page.evaluate(() => typeof Module.rollguardWatch === "function")) {
      await page.waitForFunction(() => Module.rollguardWatch().ended, {timeout: patienceMs, polling: 100});
    } else {
      await waitFor(page, "the watched game's end", (s) => s.estat === "JocAcabat");
      await afterFrames(page, 90);
    }
    await shot(page, "replay-ended");
    await page.close();

    // The rewarded video, from a new game's loss.
    page = await open(browser, url);
    await toMenu(page);
    await playToTheEnd(page);
    await touch(page, "BtnContinuarVideo");
    await afterFrames(page, 30);
    await shot(page, "video");
    await page.close();

    if (record) {
      page = await open(browser, record.address);
      await toMenu(page);
      await playToTheEnd(page);
      await afterFrames(page, 60);
      await shot(page, "record");
      await page.close();
    }
  } finally {
    main.close();
    if (record) record.close();
    await browser.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
