// Finishes the page emscripten linked into the site folder:
//  - the module, the data, the script, the music and the whole fonts get content-hashed names
//    (cached for good by browsers); the page lists them (window.rollguardFiles) and loads the
//    script by its name;
//  - the service worker (sw.js) is written from web/sw.js with the build's hash and the files
//    it keeps for an offline start;
//  - the favicon is made from the 32 px icon;
//  - gzip and brotli copies beside every file that compresses.
//
//   node web/finish-site.mjs SITE_DIR WEB_DIR FIRST_TRACK.ogg [MORE_TRACKS.ogg...] [FONT.ttf...]
import {execFileSync} from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";

const [site, web, ...extra] = process.argv.slice(2);
const tracks = extra.filter((f) => f.endsWith(".ogg"));
const fonts = extra.filter((f) => f.endsWith(".ttf"));
if (!site || !web || tracks.length === 0 || tracks.length + fonts.length !== extra.length) {
  console.error("usage: node finish-site.mjs SITE_DIR WEB_DIR TRACK.ogg... [FONT.ttf...]");
  process.exit(2);
}
const at = (name) => path.join(site, name);
const digest = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex").slice(0, 16);

// What an earlier build left: every hashed name and its compressed copies.
const hashed = /\.[0-9a-f]{16}\.(js|wasm|data|ogg|ttf)(\.gz|\.br)?$/;
for (const dir of [site, at("music"), at("fonts")]) {
  if (!fs.existsSync(dir)) continue;
  for (const name of fs.readdirSync(dir))
    if (hashed.test(name) || name === "tracks.txt" || /^index\.(js|wasm|data)(\.gz|\.br)$/.test(name))
      fs.rmSync(path.join(dir, name), {force: true});
}

// "index.wasm" -> "index.0123456789abcdef.wasm", moved or copied into the site.
function withHash(from, to, move) {
  const bytes = fs.readFileSync(from);
  const ext = path.extname(to);
  const name = to.slice(0, -ext.length) + "." + digest(bytes) + ext;
  fs.mkdirSync(path.dirname(at(name)), {recursive: true});
  if (move) fs.renameSync(from, at(name));
  else fs.writeFileSync(at(name), bytes);
  return name;
}

const files = {};
files["index.wasm"] = withHash(at("index.wasm"), "index.wasm", true);
files["index.data"] = withHash(at("index.data"), "index.data", true);
const music = tracks.map((t) => "music/" + path.basename(t));
tracks.forEach((t, i) => (files[music[i]] = withHash(t, music[i], false)));
const wholeFonts = fonts.map((f) => "fonts/" + path.basename(f));
fonts.forEach((f, i) => (files[wholeFonts[i]] = withHash(f, wholeFonts[i], false)));
const script = withHash(at("index.js"), "index.js", true);

let page = fs.readFileSync(at("index.html"), "utf8");
const map = "<script>window.rollguardFiles = " + JSON.stringify(files) + ";</script>";
if (!page.includes("<!-- rollguard-files -->") || !page.includes('src="index.js"')) {
  console.error("finish-site: " + at("index.html") + " is not the page of web/shell.html");
  process.exit(1);
}
// The loading screen is painted before anything big is asked for (nothing competes with its first
// paint for the network or the main thread); then the script, the module and the data are asked
// for together (the script's own requests find the module and the data under
// way), not one after the other.
const scriptTag = /<script async type="text\/javascript" src="index\.js"><\/script>/;
if (!scriptTag.test(page)) {
  console.error("finish-site: " + at("index.html") + " does not load index.js as emscripten writes it");
  process.exit(1);
}
const start = `<script>
  (function () {
    var started = false;
    function start() {
      if (started) return;
      started = true;
      [[${JSON.stringify(files["index.wasm"])}, "application/wasm"], [${JSON.stringify(files["index.data"])}, ""]]
        .forEach(function (file) {
          var link = document.createElement("link");
          link.rel = "preload";
          link.as = "fetch";
          link.crossOrigin = "anonymous";
          link.href = file[0];
          if (file[1]) link.type = file[1];
          document.head.appendChild(link);
        });
      var script = document.createElement("script");
      script.async = true;
      script.src = ${JSON.stringify(script)};
      document.body.appendChild(script);
    }
    // Once the browser reports the first contentful paint (the loading screen); a page opened
    // hidden paints nothing, and a browser without paint timing gets the next frame.
    var types = window.PerformanceObserver && PerformanceObserver.supportedEntryTypes;
    if (types && types.indexOf("paint") >= 0) {
      new PerformanceObserver(function (list, observer) {
        if (!list.getEntries().some(function (e) { return e.name === "first-contentful-paint"; })) return;
        observer.disconnect();
        setTimeout(start, 0);
      }).observe({type: "paint", buffered: true});
    } else {
      requestAnimationFrame(function () { setTimeout(start, 0); });
    }
    setTimeout(start, 1000);
  })();
</script>`;
page = page.replace("<!-- rollguard-files -->", map).replace(scriptTag, start);
fs.writeFileSync(at("index.html"), page);

// The favicon: an ICO file holding the 32 px PNG as it is.
const png = fs.readFileSync(at("icons/icon-32.png"));
const ico = Buffer.alloc(22);
ico.writeUInt16LE(1, 2);  // an icon
ico.writeUInt16LE(1, 4);  // one image
ico.writeUInt8(32, 6);
ico.writeUInt8(32, 7);
ico.writeUInt16LE(1, 10);  // colour planes
ico.writeUInt16LE(32, 12);  // bits per pixel
ico.writeUInt32LE(png.length, 14);
ico.writeUInt32LE(22, 18);
fs.writeFileSync(at("favicon.ico"), Buffer.concat([ico, png]));

// What an offline start needs: the page, its script, module and data, the first track, the icons.
const icons = fs.readdirSync(at("icons")).map((n) => "icons/" + n).sort();
const precache = ["./", script, files["index.wasm"], files["index.data"], files[music[0]], "manifest.webmanifest",
                  "favicon.ico", ...icons];
const build = digest(Buffer.from(JSON.stringify(precache)));
const worker = fs.readFileSync(path.join(web, "sw.js"), "utf8")
  .replace('"@BUILD@"', JSON.stringify(build))
  .replace('["@PRECACHE@"]', JSON.stringify(precache));
fs.writeFileSync(at("sw.js"), worker);
fs.copyFileSync(path.join(web, "manifest.webmanifest"), at("manifest.webmanifest"));

// Pre-compressed copies for a server that sends them as they are (the music is compressed already).
const compress = ["index.html", script, files["index.wasm"], files["index.data"], "sw.js", "manifest.webmanifest",
                  "favicon.ico", ...wholeFonts.map((f) => files[f])];
for (const name of compress) {
  execFileSync("gzip", ["-9", "-k", "-f", "-n", at(name)]);
  execFileSync("brotli", ["-q", "11", "-k", "-f", at(name)]);
}
console.log("finish-site: build " + build + ", " + Object.keys(files).length + " hashed files");
