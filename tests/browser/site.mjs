// The page and the leaderboard service for the browser test and the page benchmark: the real
// service on a free loopback port, serving the page itself with --web-root when it can.
import {spawn, execFileSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

function check(ok, message) {
  if (!ok) throw new Error(message);
}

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

  // A service without --web-root: the page comes from a small loopback server of this test that
  // passes /lb/ on to the real service, so the page still talks to it from its own origin.
  const types = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
    ".data": "application/octet-stream", ".ogg": "audio/ogg", ".txt": "text/plain; charset=utf-8",
    ".toml": "text/plain; charset=utf-8"};
  const servePage = (serviceAddress) => {
    const page = http.createServer((req, res) => {
      const url = new URL(req.url, "http://localhost");
      if (url.pathname.startsWith("/lb/")) {
        const upstream = http.get(serviceAddress + req.url, (reply) => {
          res.writeHead(reply.statusCode, reply.headers);
          reply.pipe(res);
        });
        upstream.on("error", () => (res.writeHead(502), res.end()));
        return;
      }
      if (url.pathname === "/rollguard-settings.toml") {
        const own = "http://" + req.headers.host + "/lb/";
        const text = fs.readFileSync(path.join(work, "settings.toml"), "utf8").replace(/^base_url\s*=.*$/m, `base_url = "${own}"`);
        res.writeHead(200, {"Content-Type": types[".toml"]});
        return res.end(text);
      }
      const file = path.join(site, path.normalize(url.pathname === "/" ? "/index.html" : url.pathname));
      if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404);
        return res.end();
      }
      res.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
      fs.createReadStream(file).pipe(res);
    });
    pageServer = page;
    return new Promise((resolve) => page.listen(0, "127.0.0.1", () => resolve("http://127.0.0.1:" + page.address().port)));
  };

  const startSite = async () => {
    const help = execFileSync(service, ["--help"]).toString();
    if (help.includes("--web-root")) return startService(["--web-root", site]);
    console.log("browser test: this service has no --web-root; the test serves the page and passes /lb/ on");
    return servePage(await startService([]));
  };

  try {
    return {address: await startSite(), stop};
  } catch (e) {
    stop();
    throw e;
  }
}
