#!/usr/bin/env bash
# A name's rank and its neighbours on a verified board of a million entries, on SQLite and on a
# throw-away PostgreSQL cluster (made in a temporary folder, loopback only), each against counting
# the longer games by an index scan in the same run.
#
#   bench/verified-rank.sh [path/to/verified-rank-bench] [ENTRIES] [QUERIES]
#
# Use a build without sanitizers, e.g.
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-release --target verified-rank-bench
set -euo pipefail

bin=${1:-build-release/bench/verified-rank-bench}
entries=${2:-1000000}
queries=${3:-2000}
[ -x "$bin" ] || { echo "usage: $0 path/to/verified-rank-bench [ENTRIES] [QUERIES]" >&2; exit 2; }
pgbin=${ROLLGUARD_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}
[ -x "$pgbin/initdb" ] || { echo "$0: PostgreSQL's server is missing (apt-get install postgresql)" >&2; exit 2; }

work=$(mktemp -d)
chmod 755 "$work"
as=""
mkdir "$work/pg"
if [ "$(id -u)" -eq 0 ]; then
  as="runuser -u nobody --"  # PostgreSQL refuses to run as root.
  chown nobody: "$work/pg"
fi
pg_started=""
cleanup() {
  [ -n "$pg_started" ] && $as "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

echo "== SQLite"
"$bin" "$work/board.db" "$entries" "$queries"

$as "$pgbin/initdb" -D "$work/pg/data" -U rollguard -A trust -E UTF8 --locale=C >"$work/initdb.log" 2>&1 ||
  { cat "$work/initdb.log" >&2; exit 1; }
pg_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
$as "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -t 60 \
  -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $work/pg" start >/dev/null ||
  { cat "$work/pg/server.log" >&2; exit 1; }
pg_started=1
echo "== PostgreSQL"
"$bin" "postgresql://rollguard@127.0.0.1:$pg_port/postgres" "$entries" "$queries"
