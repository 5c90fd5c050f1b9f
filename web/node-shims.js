// Runs before the headless driver under node: the few browser globals the runtime reads.
if (typeof navigator === "undefined") {
  // The system's language, as the desktop game reads it from LANG ("ca_ES.UTF-8" -> "ca-ES").
  const raw = (process.env.LC_ALL || process.env.LANG || "").split(".")[0];
  const lang = raw === "C" || raw === "POSIX" ? "" : raw.replace("_", "-");
  globalThis.navigator = {language: lang, languages: lang ? [lang] : [], userAgent: "node"};
}
if (typeof XMLHttpRequest === "undefined") {
  // No network from the node driver: every request fails as an unreachable service does.
  globalThis.XMLHttpRequest = class {
    open() {}
    setRequestHeader() {}
    overrideMimeType() {}
    getAllResponseHeaders() { return ""; }
    abort() {}
    send() {
      this.readyState = 4;
      this.status = 0;
      setTimeout(() => { if (this.onerror) this.onerror({}); }, 0);
    }
  };
}
// The game finds its data beside its executable; under node that is this module's folder.
Module.preRun = (Module.preRun || []).concat(() => { ENV.ROLLGUARD_EXE_DIR = __dirname; });
