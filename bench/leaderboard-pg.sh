#!/usr/bin/env bash
# Durable add throughput of rollguard-leaderboard on a PostgreSQL board, on loopback: a throw-away
# PostgreSQL cluster (fsync on, synchronous commit) made in a temporary folder, service instances
# on it, and the same wrk load on one service instance over SQLite as the reference, in rounds that
# alternate between the two; the medians are compared.
#
#   bench/leaderboard-pg.sh [path/to/rollguard-leaderboard]
#
# Needs wrk (apt-get install wrk) and Debian's postgresql package (scripts/setup-deps installs it).
# Use a build without sanitizers, e.g.
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-release --target rollguard-leaderboard
# Knobs: DURATION (s a round, default 5), THREADS (wrk threads, 4), CONNECTIONS (64), INSTANCES
# (service instances sharing the PostgreSQL board, 1; the load is spread over them), ROUNDS (3),
# SERVER_CORES (taskset list for the services and PostgreSQL alike, default 0-3), CLIENT_CORES (for
# wrk, default 4-7).
set -euo pipefail

bin=${1:-}
if [ -z "$bin" ]; then
  for candidate in build-release build-rel build; do
    [ -x "$candidate/server/rollguard-leaderboard" ] && { bin="$candidate/server/rollguard-leaderboard"; break; }
  done
fi
[ -n "$bin" ] && [ -x "$bin" ] || { echo "usage: $0 path/to/rollguard-leaderboard" >&2; exit 2; }
pgbin=${ROLLGUARD_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}
[ -x "$pgbin/initdb" ] || { echo "$0: PostgreSQL's server is missing (apt-get install postgresql)" >&2; exit 2; }
for tool in wrk python3 curl awk; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install wrk)" >&2; exit 2; }
done

duration=${DURATION:-5}
threads=${THREADS:-4}
connections=${CONNECTIONS:-64}
instances=${INSTANCES:-1}
rounds=${ROUNDS:-3}
server_cores=${SERVER_CORES:-0-3}
client_cores=${CLIENT_CORES:-4-7}
work=$(mktemp -d)
chmod 755 "$work"
as=""
if [ "$(id -u)" -eq 0 ]; then
  as="runuser -u nobody --"  # The server refuses to run as root.
  mkdir "$work/pg" && chown nobody: "$work/pg"
else
  mkdir "$work/pg"
fi
service_pids=()
pg_started=""
cleanup() {
  for pid in "${service_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  service_pids=()
  [ -n "$pg_started" ] && taskset -c "$server_cores" $as "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
requests_per_second() { awk '/^Requests\/sec:/ { print $2 }'; }
setting() { sed -n "s/^$1 = [\"']\\(.*\\)[\"']\$/\\1/p" "$2"; }

# The cluster: durable settings as shipped (fsync, synchronous_commit on), loopback only.
$as "$pgbin/initdb" -D "$work/pg/data" -U rollguard -A trust -E UTF8 --locale=C >"$work/initdb.log" 2>&1 ||
  { cat "$work/initdb.log" >&2; exit 1; }
pg_port=$(free_port)
taskset -c "$server_cores" $as "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -t 60 \
  -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $work/pg -c max_connections=300" start >/dev/null ||
  { cat "$work/pg/server.log" >&2; exit 1; }
pg_started=1
url="postgresql://rollguard@127.0.0.1:$pg_port/postgres"

# Starts one service on --db $1, its settings in $2; sets started_host to its host:port. Not run in a
# subshell, so the pid it records is the one cleanup stops.
started_host=""
start_service() {
  taskset -c "$server_cores" "$bin" --listen 127.0.0.1:0 --db "$1" --client-settings "$2" --max-rows 1000 \
    --max-connections-per-address 0 >"$2.ready" 2>"$2.log" &
  service_pids+=($!)
  for _ in $(seq 200); do [ -s "$2.ready" ] && break; sleep 0.1; done
  local base
  base=$(sed -n 's/^rollguard-leaderboard listening on \(http[^ ]*\)$/\1/p' "$2.ready")
  [ -n "$base" ] || { echo "$0: the service did not start" >&2; cat "$2.log" >&2; exit 1; }
  base=${base#http://}
  started_host=${base%%/*}
}

# Every request is its own committed row: distinct names per wrk thread and request.
cat >"$work/add.lua" <<'LUA'
local created = 0
function setup(thread) thread:set("id", created); created = created + 1 end
counter = 0
function init(args) prefix = args[1] or ""; code = args[2] end
function request()
  counter = counter + 1
  return wrk.format("GET", "/lb/" .. code .. "/add-pipe/" .. prefix .. "t" .. id .. "n" .. counter .. "/" .. (counter * 7 + id))
end
LUA

# Runs the add load on every host:port given, side by side; prints the summed requests/s and errors.
add_load() {
  local label=$1 code=$2
  shift 2
  local per=$((connections / $#)) i=0 pids=()
  [ "$per" -ge 1 ] || per=1
  for host_port in "$@"; do
    i=$((i + 1))
    taskset -c "$client_cores" wrk -t"$threads" -c"$per" -d"${duration}s" -s "$work/add.lua" "http://$host_port/" -- "$label$i" "$code" \
      >"$work/wrk-$label$i.txt" &
    pids+=($!)
  done
  wait "${pids[@]}"
  cat "$work"/wrk-"$label"*.txt | awk '
    /^Requests\/sec:/ { rps += $2 }
    /Non-2xx/ { errors += $NF }
    END { printf "%.0f %d\n", rps, errors }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

hosts=()
for n in $(seq "$instances"); do
  start_service "$url" "$work/pg-$n.toml"
  hosts+=("$started_host")
done
write_code=$(setting private_code "$work/pg-1.toml")
start_service "$work/board.db" "$work/sqlite.toml"
sqlite_host=$started_host
sqlite_code=$(setting private_code "$work/sqlite.toml")

pg_all="" sqlite_all="" pg_errors=0 sqlite_errors=0
for r in $(seq "$rounds"); do
  # The side that goes first changes every round.
  for side in $([ $((r % 2)) -eq 1 ] && echo "pg sqlite" || echo "sqlite pg"); do
    if [ "$side" = pg ]; then
      read -r rps errors <<<"$(add_load "pg${r}_" "$write_code" "${hosts[@]}")"
      pg_all+="$rps"$'\n'
      pg_errors=$((pg_errors + errors))
    else
      read -r rps errors <<<"$(add_load "sqlite${r}_" "$sqlite_code" "$sqlite_host")"
      sqlite_all+="$rps"$'\n'
      sqlite_errors=$((sqlite_errors + errors))
    fi
  done
done
pg_rps=$(grep . <<<"$pg_all" | median)
sqlite_rps=$(grep . <<<"$sqlite_all" | median)
pg_rows=$($as "$pgbin/psql" -h 127.0.0.1 -p "$pg_port" -U rollguard -d postgres -Atc \
  "SELECT count(*) FROM rollguard_scores WHERE name LIKE 'pg%'")

echo "durable adds, wrk -t$threads -c$connections -d${duration}s on loopback, $(nproc) CPUs, $("$pgbin/postgres" --version)"
echo "services and PostgreSQL on cores $server_cores, wrk on $client_cores; load $(uptime | sed 's/.*load average: //')"
printf 'add, PostgreSQL (%d instance(s)): %10.0f requests/s (median of %d; %s rows stored, %s errors)\n' \
  "$instances" "$pg_rps" "$rounds" "$pg_rows" "$pg_errors"
printf 'add, SQLite (one instance):      %10.0f requests/s (median of %d; %s errors)\n' "$sqlite_rps" "$rounds" "$sqlite_errors"
printf 'ratio PostgreSQL/SQLite:         %10.2f\n' "$(awk -v a="$pg_rps" -v b="$sqlite_rps" 'BEGIN { print a / b }')"
