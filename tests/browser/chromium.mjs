// Debian's Chromium, headless, in a phone's shape: shared by the browser tests and the screenshot
// tool. The browser is never downloaded.
import {execFileSync} from "node:child_process";
import path from "node:path";
import puppeteer from "puppeteer-core";

export const phone = {
  viewport: {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: false},
  userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36",
};

export function chromiumPath() {
  return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
}

// Its profile in `work`; sound only after a touch, as on a phone.
export function launchChromium(work, protocolTimeout = 60000) {
  const flags = ["--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=user-gesture-required", "--use-angle=swiftshader"];
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  return puppeteer.launch({executablePath: chromiumPath(), headless: true, userDataDir: path.join(work, "profile"),
    args: flags, protocolTimeout});
}

// A new phone page (in `owner`, a browser or a browser context) that collects what went wrong in
// `page.errors`: uncaught exceptions, console errors, and answers of 400 or more but those
// `expected(response)` allows.
export async function openPhonePage(owner, expected = () => false) {
  const page = await owner.newPage();
  await page.emulate(phone);
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(String(e)));
  page.on("console", (m) => {
    // A failed download is reported below with its address.
    if (m.type() === "error" && !m.text().startsWith("Failed to load resource")) page.errors.push("console: " + m.text());
  });
  page.on("response", (r) => {
    if (r.status() >= 400 && !r.url().endsWith("/favicon.ico") && !expected(r)) page.errors.push(r.status() + " for " + r.url());
  });
  return page;
}
