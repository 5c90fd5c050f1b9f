// The page's files on a small loopback server of the browser scripts', for services that do not
// serve the page themselves: the page's settings are rewritten to point at this server, which
// passes the boards' routes on to the service, so the page talks to it from its own origin.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

const types = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".ogg": "audio/ogg", ".json": "application/json", ".png": "image/png",
  ".txt": "text/plain; charset=utf-8", ".webmanifest": "application/manifest+json",
  ".toml": "text/plain; charset=utf-8"};

const passedOn = ["/lb/", "/verified/"];

function passOn(serviceAddress, req, res) {
  const upstream = http.request(serviceAddress + req.url, {method: req.method, headers: req.headers}, (reply) => {
    res.writeHead(reply.statusCode, reply.headers);
    reply.pipe(res);
  });
  upstream.on("error", () => (res.writeHead(502), res.end()));
  req.pipe(upstream);
}

// The settings file with the board addresses made this server's own.
function settingsFor(settingsFile, host) {
  const own = "http://" + host;
  return fs.readFileSync(settingsFile, "utf8").replace(/^base_url\s*=.*$/m, `base_url = "${own}/lb/"`)
    .replace(/^verified_url\s*=.*$/m, `verified_url = "${own}/verified/v1/"`);
}

function sendFile(site, pathname, res) {
  const file = path.join(site, path.normalize(pathname === "/" ? "/index.html" : pathname));
  if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    return res.end();
  }
  res.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
  fs.createReadStream(file).pipe(res);
}

// Resolves with {address, close} once it listens on a free loopback port.
export function servePage({site, settingsFile, serviceAddress}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://localhost");
    if (passedOn.some((prefix) => url.pathname.startsWith(prefix))) return passOn(serviceAddress, req, res);
    if (url.pathname === "/rollguard-settings.toml") {
      res.writeHead(200, {"Content-Type": types[".toml"]});
      return res.end(settingsFor(settingsFile, req.headers.host));
    }
    sendFile(site, url.pathname, res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () =>
    resolve({address: "http://127.0.0.1:" + server.address().port, close: () => server.close()})));
}
