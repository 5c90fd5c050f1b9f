// The page side of the web build, run before the game's module starts (--pre-js):
//  - the loading screen: one progress bar over the module and the data file, and a clear
//    message when WebGL2 is missing or a download fails;
//  - the stored prefs: /prefs on IndexedDB, read before main, written after every change;
//  - the settings the service delivers with the page (rollguard-settings.toml), when present;
//  - the music tracks not in the data file, fetched in the background once the menu shows;
//  - the text bridge: a real, hidden <input> over the game's name field, so a phone shows its
//    keyboard, and what is typed there (any script, IME compositions) reaches the game;
//  - the page hidden: the game hears it as a lost focus.
// C++ reaches this through Module.rollguardPage (src/platform/window/WebPage.cpp).
(function () {
  "use strict";
  if (typeof window === "undefined" || typeof document === "undefined") return;  // not a page

  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(window.location.search);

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

  // The module, fetched with its progress shown.
  Module.instantiateWasm = (imports, done) => {
    const file = Module.locateFile ? Module.locateFile("index.wasm", "") : "index.wasm";
    fetch(file, {credentials: "same-origin"})
      .then((reply) => {
        if (!reply.ok) throw new Error("HTTP " + reply.status);
        // A compressed reply announces its compressed length: the bar may reach the end early.
        const total = Number(reply.headers.get("Content-Length")) || 0;
        if (!reply.body || !total) return reply.arrayBuffer();
        const reader = reply.body.getReader();
        const chunks = [];
        let got = 0;
        const pump = () => reader.read().then((r) => {
          if (r.done) return new Blob(chunks).arrayBuffer();
          chunks.push(r.value);
          got += r.value.length;
          progress("module", Math.min(got, total), total);
          return pump();
        });
        progress("module", 0, total);
        return pump();
      })
      .then((bytes) => WebAssembly.instantiate(bytes, imports))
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
    fetch("rollguard-settings.toml", {credentials: "same-origin", cache: "no-cache"})
      .then((reply) => (reply.ok ? reply.arrayBuffer() : Promise.reject(new Error("HTTP " + reply.status))))
      .then((bytes) => FS.writeFile("/settings.toml", new Uint8Array(bytes)))
      .catch((e) => console.warn("rollguard: no settings with the page (" + e.message + "); the Top 100 is offline"))
      .finally(() => removeRunDependency("rollguard-settings"));
  });

  // ---- Music in the background -----------------------------------------------------------
  const musicFolder = "/assets/music";
  function fetchOtherTracks() {
    fetch("music/tracks.txt", {credentials: "same-origin"})
      .then((reply) => (reply.ok ? reply.text() : Promise.reject(new Error("HTTP " + reply.status))))
      .then((list) => {
        const names = list.split("\n").map((s) => s.trim()).filter((s) => /^[\w.-]+\.ogg$/.test(s));
        const have = new Set(FS.analyzePath(musicFolder).exists ? FS.readdir(musicFolder) : []);
        let chain = Promise.resolve();
        for (const name of names) {
          if (have.has(name)) continue;
          chain = chain
            .then(() => fetch("music/" + name, {credentials: "same-origin"}))
            .then((reply) => (reply.ok ? reply.arrayBuffer() : Promise.reject(new Error(name + ": HTTP " + reply.status))))
            .then((bytes) => {
              if (!FS.analyzePath(musicFolder).exists) FS.mkdirTree(musicFolder);
              FS.writeFile(musicFolder + "/" + name, new Uint8Array(bytes));
              Module._rg_web_music_arrived();
            });
        }
        return chain;
      })
      .catch((e) => console.warn("rollguard: more music could not be fetched (" + e.message + ")"));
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

  // Audio may start only after a touch or a key: resume the mixer's context then.
  function resumeAudio() {
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  for (const type of ["pointerdown", "touchend", "keydown"]) window.addEventListener(type, resumeAudio, true);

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
      fetchOtherTracks();
    },
  };
  Module.onRuntimeInitialized = () => {
    Module.rollguardStarted = true;
    status("Starting…");
    setupBridge();
  };
})();
