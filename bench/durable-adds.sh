#!/usr/bin/env bash
# Durable adds per second of rollguard-leaderboard on a full (1000-row) board, one connection and
# many, beside plain SQLite committing one row per transaction with the service's settings (WAL,
# synchronous=FULL) on the same disk, and beside a reference build of the service. Rounds alternate
# between the sides, each pinned to the same cores; the medians and their ratios are printed.
#
#   bench/durable-adds.sh path/to/rollguard-leaderboard [path/to/reference/rollguard-leaderboard]
#
# Needs wrk, python3 and curl. Knobs: ROUNDS (5), DURATION (s a round, 3), CONNECTIONS (64),
# CORES (taskset list for the service, default 0-3), CLIENT_CORES (wrk and SQLite, default 4-7),
# THREADS (wrk threads for the many connections, default one per client core: a single wrk thread
# reading every 43 KB reply caps the rate on a loaded machine).
set -euo pipefail

bin=${1:-}
reference=${2:-}
[ -x "$bin" ] || { echo "usage: $0 path/to/rollguard-leaderboard [reference]" >&2; exit 2; }
[ -z "$reference" ] || [ -x "$reference" ] || { echo "$0: $reference is not a program" >&2; exit 2; }
for tool in wrk python3 curl taskset; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

rounds=${ROUNDS:-5}
duration=${DURATION:-3}
connections=${CONNECTIONS:-64}
cores=${CORES:-0-3}
client_cores=${CLIENT_CORES:-4-7}
threads=${THREADS:-$(taskset -c "$client_cores" nproc)}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# start NAME BINARY: a service on a fresh board; sets base_NAME and write_NAME.
start() {
  local name=$1 program=$2 dir="$work/$1"
  mkdir -p "$dir"
  taskset -c "$cores" "$program" --listen 127.0.0.1:0 --db "$dir/board.db" --client-settings "$dir/settings.toml" \
    --max-rows 1000 --max-connections-per-address 0 >"$dir/ready.txt" 2>"$dir/service.log" &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$dir/ready.txt" ] && break; sleep 0.05; done
  local base
  base=$(sed -n 's/^rollguard-leaderboard listening on \(http[^ ]*\)$/\1/p' "$dir/ready.txt")
  [ -n "$base" ] || { echo "$0: $name did not start" >&2; cat "$dir/service.log" >&2; exit 1; }
  printf -v "base_$name" '%s' "$base"
  printf -v "write_$name" '%s' "$(sed -n "s/^private_code = [\"']\\(.*\\)[\"']\$/\\1/p" "$dir/settings.toml")"
}

cat >"$work/add.lua" <<'LUA'
local created = 0
function setup(thread) thread:set("id", created); created = created + 1 end
counter = 0
function init(args) prefix = args[1] or "" end
function request()
  counter = counter + 1
  return wrk.format("GET", wrk.path .. prefix .. "t" .. id .. "n" .. counter .. "/" .. (counter * 7 + id))
end
LUA

round=0
# adds NAME CONNECTIONS: durable adds per second of one wrk run, each request a new name.
adds() {
  local base_var="base_$1" write_var="write_$1"
  round=$((round + 1))
  local out wrk_threads=$((threads < $2 ? threads : $2))
  out=$(taskset -c "$client_cores" wrk -t"$wrk_threads" -c"$2" -d"${duration}s" -s "$work/add.lua" \
    "${!base_var}${!write_var}/add-pipe/" -- "r$round")
  grep -q "Non-2xx" <<<"$out" && { echo "$0: $1 refused adds: $out" >&2; exit 1; }
  awk '/^Requests\/sec:/ { print $2 }' <<<"$out"
}

sqlite_anchor() {
  taskset -c "$client_cores" python3 - "$work/anchor.db" "$duration" <<'PY'
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA journal_mode=WAL"); db.execute("PRAGMA synchronous=FULL")
db.execute("CREATE TABLE IF NOT EXISTS scores(name TEXT PRIMARY KEY, score INTEGER, added INTEGER)")
def commit(n, tag):
    db.execute("BEGIN IMMEDIATE")
    db.execute("INSERT INTO scores VALUES(?, ?, ?) ON CONFLICT(name) DO UPDATE SET score = excluded.score "
               "WHERE excluded.score > scores.score", ("a%d_%s" % (n, tag), n, int(time.time())))
    db.execute("COMMIT")
# Untimed first: a new connection's WAL file grows (each sync also writes the file's size) until the
# first checkpoint lets it wrap; the service's long-lived WAL is past that, and so is the anchor then.
for n in range(1500):
    commit(n, "warm%f" % time.time())
end, n = time.monotonic() + float(sys.argv[2]), 0
start = time.monotonic()
while time.monotonic() < end:
    n += 1
    commit(n, "%f" % start)
print("%.0f" % (n / (time.monotonic() - start)))
PY
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

sides=(service)
start service "$bin"
[ -n "$reference" ] && { start reference "$reference"; sides+=(reference); }
for side in "${sides[@]}"; do adds "$side" 8 >/dev/null; done  # Fills each board past 1000 rows.

declare -A one many
anchor=()
for r in $(seq "$rounds"); do
  anchor+=("$(sqlite_anchor)")
  order=("${sides[@]}")
  # The side that goes first changes every round: the disk and the caches favour neither.
  [ $((r % 2)) -eq 0 ] && [ ${#sides[@]} -eq 2 ] && order=("${sides[1]}" "${sides[0]}")
  for side in "${order[@]}"; do
    one[$side]+="$(adds "$side" 1) "
    many[$side]+="$(adds "$side" "$connections") "
  done
done

anchor_median=$(printf '%s\n' "${anchor[@]}" | median)
echo "load: $(uptime | sed 's/.*load average: //'); $rounds rounds of ${duration}s; service on cores $cores," \
  "clients on $client_cores ($threads wrk threads)"
echo "plain SQLite, one row per transaction: $anchor_median commits/s"
for side in "${sides[@]}"; do
  o=$(tr ' ' '\n' <<<"${one[$side]}" | grep . | median)
  m=$(tr ' ' '\n' <<<"${many[$side]}" | grep . | median)
  printf '%-9s one connection %8.0f adds/s (%.2fx SQLite), %d connections %8.0f adds/s\n' \
    "$side" "$o" "$(awk -v a="$o" -v b="$anchor_median" 'BEGIN { print a / b }')" "$connections" "$m"
  printf -v "one_$side" '%s' "$o"
  printf -v "many_$side" '%s' "$m"
done
if [ -n "$reference" ]; then
  printf 'service / reference: one connection %.2fx, %d connections %.2fx\n' \
    "$(awk -v a="$one_service" -v b="$one_reference" 'BEGIN { print a / b }')" "$connections" \
    "$(awk -v a="$many_service" -v b="$many_reference" 'BEGIN { print a / b }')"
fi
