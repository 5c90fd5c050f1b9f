// What every browser script shares: its command line, its checks, a work folder removed at the
// end, and the way it ends (a message and exit code 1 at the first failed check).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const args = process.argv.slice(2);

// The value after --NAME on the command line, or `fallback`.
export function option(name, fallback) {
  const i = args.indexOf("--" + name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

export const flag = (name) => args.includes("--" + name);

export function check(ok, message) {
  if (!ok) throw new Error(message);
}

export const makeWork = (prefix) => fs.mkdtempSync(path.join(os.tmpdir(), prefix));

// Runs `main`, then `cleanUp`, whether the checks passed or not; `title` names the script in its
// last line.
export function run(title, main, cleanUp) {
  main()
    .then(cleanUp)
    .catch(async (e) => {
      console.error(title + " FAILED: " + e.message);
      await cleanUp();
      process.exit(1);
    });
}
