// The page side of the web build, run before the game's module starts (--pre-js):
//  - the loading screen: one progress bar over the module and the data file, and a clear
//    message when WebGL2 is missing or a download fails;
//  - the build's files by their content-hashed names (window.rollguardFiles, written into the
//    page by web/finish-site.mjs), the module compiled while it downloads;
//  - the stored prefs: /prefs on IndexedDB, read before main, written after every change;
//  - the settings the service delivers with the page (rollguard-settings.toml), when present;
//  - the music tracks and the whole fonts, fetched in the background once the first frame shows;
//  - the text bridge: a real, hidden <input> over the game's name field, so a phone shows its
//    keyboard, and what is typed there (any script, IME compositions) reaches the game;
//  - the page hidden: the game hears it as a lost focus;
//  - the phone's back gesture: the game's back key (the page keeps a history entry of its own);
//  - a game in play keeps the screen awake; a phone turned sideways pauses it and shows a hint;
//  - the canvas's pixel ratio capped (2, or ?dpr=N), the service worker that starts it offline;
//  - ?lang, ?seed, ?watch=ID (a verified game to watch, as the boards' page links it) and ?daily=1
//    (the day's game) passed on to the game.
// C++ reaches this through Module.rollguardPage (src/platform/window/WebPage.cpp,
// src/app/WebPageBridge.cpp).
(function () {
  "use strict";
  if (typeof window === "undefined" || typeof document === "undefined") return;  // not a page

  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(window.location.search);
  const files = window.rollguardFiles || {};  // plain name -> the name it is served under

  // The canvas gets its CSS size times the device pixel ratio (SDL reads window.devicePixelRatio):
  // past 2 a phone's software-rendered picture costs more than it shows.
  const maxPixelRatio = Number(params.get("dpr")) > 0 ? Number(params.get("dpr")) : 2;
  const ratio = Object.getOwnPropertyDescriptor(window, "devicePixelRatio") ||
                Object.getOwnPropertyDescriptor(Object.getPrototypeOf(window), "devicePixelRatio");
  if (ratio && ratio.get) {
    Object.defineProperty(window, "devicePixelRatio", {
      configurable: true,
      get: () => Math.min(maxPixelRatio, ratio.get.call(window)),
    });
  }

  // ---- Loading screen --------------------------------------------------------------------
  const parts = {};  // name -> {done, total} in bytes
  function progress(name, done, total) {
    parts[name] = {done: done, total: Math.max(total, done)};
    let d = 0, t = 0;
    for (const k in parts) {
      d += parts[k].done;
      t += parts[k].total;
    }
    const bar = document.querySelector("#bar > div");
    if (bar && t > 0) bar.style.width = Math.min(100, (100 * d) / t).toFixed(1) + "%";
  }
  function status(text) {
    const box = $("status");
    if (box && !$("loading").classList.contains("failed")) box.textContent = text;
  }
  let failed = false;
  function fail(message) {
    if (failed) return;
    failed = true;
    console.error("rollguard: " + message);
    if (window.rollguardFail) window.rollguardFail(message);
  }

  if (!document.createElement("canvas").getContext("webgl2")) {
    fail("This browser cannot run Rollguard: it has no WebGL2. Try an up-to-date Chrome, Firefox or Safari.");
    throw new Error("no WebGL2");  // stops the module before it starts
  }

  Module.canvas = $("canvas");
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.warn(text);
  Module.arguments = [];
  if (params.get("lang")) Module.arguments.push("--lang", params.get("lang"));
  if (params.get("seed")) Module.arguments.push("--seed", params.get("seed"));
  if (params.get("watch")) Module.arguments.push("--watch", params.get("watch"));
  if (params.get("daily") === "1") Module.arguments.push("--daily", "1");

  // The data file's loader reports "Downloading data... (done/total)".
  Module.setStatus = (text) => {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
    if (m) progress("data", Number(m[1]), Number(m[2]));
    if (text) status(text.replace(/\s*\(.*\)\s*$/, "…"));
  };
  Module.onAbort = (what) => fail("The game stopped while loading (" + what + "). Reload the page to try again.");
  window.addEventListener("error", (e) => {
    if (!Module.rollguardStarted && !(e.target && e.target.tagName)) fail("The game could not start: " + e.message);
  });

  // The module, compiled while it downloads, with its progress shown.
  function counted(reply) {
    // A compressed reply announces its compressed length: the bar may reach the end early.
    const total = Number(reply.headers.get("Content-Length")) || 0;
    if (!reply.body || !total) return reply;
    const reader = reply.body.getReader();
    let got = 0;
    progress("module", 0, total);
    const body = new ReadableStream({
      pull: (controller) => reader.read().then((r) => {
        if (r.done) return controller.close();
        got += r.value.length;
        progress("module", Math.min(got, total), total);
        controller.enqueue(r.value);
      }),
    });
    return new Response(body, {headers: {"Content-Type": "application/wasm"}});
  }
  Module.instantiateWasm = (imports, done) => {
    fetch(Module.locateFile("index.wasm", ""), {credentials: "same-origin"})
      .then((reply) => {
        if (!reply.ok) throw new Error("HTTP " + reply.status);
        const body = counted(reply);
        if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(body, imports);
        return body.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
      })
      .then((result) => done(result.instance, result.module))
      .catch((e) => fail("The game could not be downloaded (" + e.message + "). Check the connection and reload."));
    return {};
  };

  // ---- Stored prefs, settings ------------------------------------------------------------
  let syncing = false, syncAgain = false;
  function persist() {
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn("rollguard: the prefs could not be stored: " + err);
      if (syncAgain) {
        syncAgain = false;
        persist();
      }
    });
  }

  // Asked for at once, while the module downloads: written into the file system before main.
  const settings = fetch("rollguard-settings.toml", {credentials: "same-origin", cache: "no-cache"})
    .then((reply) => (reply.ok ? reply.arrayBuffer() : Promise.reject(new Error("HTTP " + reply.status))));
  settings.catch(() => {});  // reported once the file system is there
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir("/prefs");
    FS.mount(IDBFS, {}, "/prefs");
    addRunDependency("rollguard-prefs");
    FS.syncfs(true, (err) => {
      if (err) console.warn("rollguard: the stored prefs could not be read (" + err + "); starting from defaults");
      removeRunDependency("rollguard-prefs");
    });

    addRunDependency("rollguard-settings");
    settings
      .then((bytes) => FS.writeFile("/settings.toml", new Uint8Array(bytes)))
      .catch((e) => console.warn("rollguard: no settings with the page (" + e.message + "); the Top 100 is offline"))
      .finally(() => removeRunDependency("rollguard-settings"));
  });

  // ---- Music in the background -----------------------------------------------------------
  // The tracks keep their plain names in the game's folder, in the build's order.
  const musicFolder = "/assets/music";
  function fetchTracks() {
    const names = Object.keys(files).filter((k) => /^music\/[\w.-]+\.ogg$/.test(k)).sort();
    let chain = Promise.resolve();
    for (const key of names) {
      const name = key.slice("music/".length);
      chain = chain
        .then(() => fetch(files[key], {credentials: "same-origin"}))
        .then((reply) => (reply.ok ? reply.arrayBuffer() : Promise.reject(new Error(name + ": HTTP " + reply.status))))
        .then((bytes) => {
          if (!FS.analyzePath(musicFolder).exists) FS.mkdirTree(musicFolder);
          FS.writeFile(musicFolder + "/" + name, new Uint8Array(bytes));
          Module._rg_web_music_arrived();
        });
    }
    return chain.catch((e) => console.warn("rollguard: the music could not be fetched (" + e.message + ")"));
  }

  // ---- The whole fonts in the background -------------------------------------------------
  // The fonts in the data file are cut down to the game's texts and the scripts most names are
  // written in; the whole fonts bring the rest (Hebrew, Armenian, Georgian, ...). Both are written
  // before the game hears of them: it takes the pair.
  const fontFolder = "/assets/fonts/whole";
  function fetchFonts() {
    const names = Object.keys(files).filter((k) => /^fonts\/[\w.-]+\.ttf$/.test(k));
    const fetched = names.map((key) => fetch(files[key], {credentials: "same-origin"})
      .then((reply) => (reply.ok ? reply.arrayBuffer() : Promise.reject(new Error(key + ": HTTP " + reply.status))))
      .then((bytes) => ({name: key.slice("fonts/".length), bytes: bytes})));
    return Promise.all(fetched)
      .then((fonts) => {
        if (fonts.length === 0) return;
        FS.mkdirTree(fontFolder);
        for (const font of fonts) FS.writeFile(fontFolder + "/" + font.name, new Uint8Array(font.bytes));
        Module._rg_web_fonts_arrived();
        Module.rollguardFontsArrived = true;
      })
      .catch((e) => console.warn("rollguard: names in some scripts show as boxes (" + e.message + ")"));
  }

  // ---- Text bridge -----------------------------------------------------------------------
  // `acked` is the text the game has; an edit is the difference from it to the input's value.
  const bridge = {input: null, acked: "", composing: false, gameFocused: false, rect: null};
  function setupBridge() {
    const input = $("textbridge");
    if (!input) return;
    bridge.input = input;
    input.addEventListener("compositionstart", () => (bridge.composing = true));
    input.addEventListener("compositionend", () => (bridge.composing = false));
    input.addEventListener("input", (e) => {
      if (!e.isComposing) bridge.composing = false;  // a composition some browsers end without an event
    });
    // Keys typed here are the field's: the game's key handlers on the window do not see them,
    // except the back key.
    for (const type of ["keydown", "keypress", "keyup"])
      input.addEventListener(type, (e) => {
        if (e.key === "Escape") return;
        e.stopPropagation();
        if (type === "keydown" && e.key === "Enter") input.blur();
      });
    // A touch or click on the field focuses the input inside the gesture: phones show their
    // keyboard only then.
    Module.canvas.addEventListener("pointerup", (e) => {
      const r = bridge.rect;
      if (!r) return;
      const box = Module.canvas.getBoundingClientRect();
      const x = (e.clientX - box.left) / box.width, y = (e.clientY - box.top) / box.height;
      if (x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h) input.focus({preventScroll: true});
    });
  }
  function showField(visible, focused, x, y, w, h, text) {
    const input = bridge.input;
    if (!input) return;
    bridge.rect = visible ? {x: x, y: y, w: w, h: h} : null;
    if (visible) {
      const box = Module.canvas.getBoundingClientRect();
      input.style.left = box.left + x * box.width + "px";
      input.style.top = box.top + y * box.height + "px";
      input.style.width = Math.max(1, w * box.width) + "px";
      input.style.height = Math.max(1, h * box.height) + "px";
    }
    if (!bridge.composing && text !== bridge.acked) {
      input.value = text;  // the game changed the text itself (a length limit, a stored name)
      bridge.acked = text;
    }
    if (focused && !bridge.gameFocused) {
      input.focus({preventScroll: true});
      input.setSelectionRange(input.value.length, input.value.length);
    } else if (!focused && bridge.gameFocused && document.activeElement === input) {
      input.blur();
    }
    bridge.gameFocused = focused && visible;
  }
  function takeEdit() {
    const input = bridge.input;
    if (!input || bridge.composing || input.value === bridge.acked) return null;
    const before = Array.from(bridge.acked), after = Array.from(input.value);
    let same = 0;
    while (same < before.length && same < after.length && before[same] === after[same]) ++same;
    bridge.acked = input.value;
    return {back: before.length - same, text: after.slice(same).join("")};
  }

  // ---- Page hidden -----------------------------------------------------------------------
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden" && Module.rollguardStarted) Module._rg_web_focus_lost();
  });

  // Audio may start only after a touch or a key: the game opens its audio device then (and resumes
  // the mixer's context should the browser have suspended it).
  let audioOpened = false;
  function resumeAudio() {
    if (Module.rollguardStarted && !audioOpened) {
      audioOpened = true;  // once: a page with no audio device is not asked again at every touch
      Module._rg_web_open_audio();
    }
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  for (const type of ["pointerdown", "touchend", "keydown"]) window.addEventListener(type, resumeAudio, true);

  // ---- The back gesture -------------------------------------------------------------------
  // While the game runs the page sits on a history entry of its own; going back from it (a
  // phone's back gesture or button) is the game's back key, and the entry is made again at once.
  const back = {leaving: false};
  function armBack() {
    if (!(history.state && history.state.rollguard)) history.pushState({rollguard: true}, "");
  }
  window.addEventListener("popstate", (e) => {
    if (back.leaving || !Module.rollguardStarted || (e.state && e.state.rollguard)) return;
    armBack();
    Module._rg_web_back();
  });
  // The player chose to quit: back past the page's own entry, to wherever the player came from.
  // With nowhere to go (the page opened on its own, an installed app) the window is closed where
  // the browser allows it; a page still there then loads again, at the menu, once its prefs are
  // stored.
  function leave() {
    back.leaving = true;
    if (history.length > 2) history.go(-2);
    else window.close();
    const again = () => (syncing || syncAgain ? setTimeout(again, 100) : window.location.reload());
    setTimeout(again, 1500);
  }

  // ---- A game in play: the screen kept awake, the phone held upright ---------------------
  const play = {playing: false, hint: "", lock: null, asking: false};
  function keepAwake() {
    const want = play.playing && document.visibilityState === "visible";
    if (want && !play.lock && !play.asking && navigator.wakeLock) {
      play.asking = true;
      navigator.wakeLock.request("screen")
        .then((lock) => {
          play.lock = lock;
          lock.addEventListener("release", () => {
            if (play.lock === lock) play.lock = null;
          });
        })
        .catch(() => {})  // refused (no permission, a battery saver): the screen may dim
        .finally(() => {
          play.asking = false;
          if (play.lock && !(play.playing && document.visibilityState === "visible")) keepAwake();
        });
    } else if (!want && play.lock) {
      const lock = play.lock;
      play.lock = null;
      lock.release().catch(() => {});
    }
  }
  // A phone held sideways: the portrait picture shrinks between bars. A game in play pauses
  // when the phone turns, and a hint says to turn it back.
  const phoneSized = () => Math.min(screen.width, screen.height) < 600;  // CSS pixels: not a tablet or laptop
  const sideways = () => (navigator.maxTouchPoints > 0 || matchMedia("(pointer: coarse)").matches) && phoneSized() &&
                         window.innerWidth > window.innerHeight;
  function showUprightHint() {
    const box = $("upright");
    if (!box) return;
    box.textContent = play.hint;
    box.hidden = !(sideways() && play.hint);
  }
  let wasSideways = false;
  function orientationChanged() {
    const now = sideways();
    if (now && !wasSideways && play.playing) Module._rg_web_focus_lost();
    wasSideways = now;
    showUprightHint();
  }
  window.addEventListener("resize", orientationChanged);
  // An installed app may lock the orientation (a browser tab may not: the refusal is expected).
  function lockPortrait() {
    const installed = matchMedia("(display-mode: standalone), (display-mode: fullscreen)").matches;
    if (installed && screen.orientation && screen.orientation.lock) screen.orientation.lock("portrait").catch(() => {});
  }

  // ---- Offline start ---------------------------------------------------------------------
  function registerWorker() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext || params.has("noworker")) return;
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("rollguard: no offline start (" + e.message + ")"));
  }

  // Linked once the game shows: the browser then fetches the manifest and its icons, which the
  // first frame does not need.
  function linkManifest() {
    if (document.querySelector("link[rel=manifest]")) return;
    const link = document.createElement("link");
    link.rel = "manifest";
    link.href = "manifest.webmanifest";
    document.head.appendChild(link);
  }

  Module.rollguardPage = {
    showField: showField,
    takeEdit: takeEdit,
    persist: persist,
    persisted: () => !syncing && !syncAgain,
    fail: fail,
    firstFrame: () => {
      Module.rollguardFirstFrameMs = performance.now();
      const box = $("loading");
      if (box && !failed) box.classList.add("gone");
      fetchFonts();
      fetchTracks();
      registerWorker();
      linkManifest();
    },
    gameState: (playing, hint) => {
      play.playing = playing;
      play.hint = hint;
      keepAwake();
      showUprightHint();
    },
    wakeLocked: () => !!play.lock,
    leave: leave,
  };
  document.addEventListener("visibilitychange", keepAwake);
  Module.onRuntimeInitialized = () => {
    Module.rollguardStarted = true;
    status("Starting…");
    setupBridge();
    armBack();
    lockPortrait();
    wasSideways = sideways();
  };
})();
