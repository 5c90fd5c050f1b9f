// The page and the leaderboard service for the browser test and the page benchmark: the real
// service on a free loopback port, serving the page itself with --web-root when it can.
import {spawn, execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {check} from "./harness.mjs";
import {servePage} from "./pageserver.mjs";

// Resolves with {address, stop} once the service (and the page) can be reached. With `verifier`
// (a native game program) the service keeps the verified board too.
export async function startSite({service, site, work, verifier = ""}) {
  let server = null, pageServer = null;
  const stop = () => {
    if (server && server.exitCode === null) server.kill("SIGTERM");
    if (pageServer) pageServer.close();
  };
  // The service on a free loopback port; resolves with its address once it says it listens.
  // With --web-root the service delivers the page's settings itself, pointing at its own origin.
  const startService = (extra, settings = path.join(work, "settings.toml")) => {
    check(fs.existsSync(service), "no leaderboard service at " + service);
    check(fs.existsSync(path.join(site, "index.html")), "no web build at " + site + " (run scripts/web --build-only)");
    // A sanitizer build of the game reserves more address space than any sensible limit.
    const verifying = verifier ? ["--verifier", verifier, "--verify-memory", "0"] : [];
    server = spawn(service, ["--listen", "127.0.0.1:0", "--db", path.join(work, "board.db"),
      "--client-settings", settings, ...verifying, ...extra],
    {stdio: ["ignore", "pipe", "pipe"]});
    let errors = "";
    server.stderr.on("data", (d) => (errors += d));
    return new Promise((resolve, reject) => {
      // Long: a loaded machine starts a sanitizer build slowly; it resolves as soon as the service listens.
      const timer = setTimeout(() => reject(new Error("the service did not start in 120 s: " + errors)), 120000);
      let out = "";
      server.stdout.on("data", (d) => {
        out += d;
        const m = /listening on (\S+)/.exec(out);
        if (m) {
          clearTimeout(timer);
          resolve(new URL(m[1]).origin);
        }
      });
      server.on("exit", (code) => reject(new Error("the service exited (" + code + "): " + errors)));
    });
  };

  const startSite = async () => {
    const help = execFileSync(service, ["--help"]).toString();
    if (help.includes("--web-root")) return startService(["--web-root", site]);
    console.log("browser test: this service has no --web-root; the test serves the page and passes /lb/ on");
    pageServer = await servePage({site, settingsFile: path.join(work, "settings.toml"),
      serviceAddress: await startService([])});
    return pageServer.address;
  };

  try {
    return {address: await startSite(), stop};
  } catch (e) {
    stop();
    throw e;
  }
}
