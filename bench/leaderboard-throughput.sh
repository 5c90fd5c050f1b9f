#!/usr/bin/env bash
# Fetch and add throughput of rollguard-leaderboard on loopback, with nginx serving the same
# 1000-row reply from a file as the yardstick for fetches.
#
#   bench/leaderboard-throughput.sh [path/to/rollguard-leaderboard]
#
# Needs wrk and nginx (not part of the normal test set-up): apt-get install wrk nginx-light
# Use a build without sanitizers, e.g.
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-release --target rollguard-leaderboard
# Knobs: DURATION (s, default 5), THREADS (wrk threads, 4), CONNECTIONS (8; keep it at or below
# the service's worker threads, which serve one kept-alive connection each).
set -euo pipefail

bin=${1:-}
if [ -z "$bin" ]; then
  for candidate in build-release build build-lb-release; do
    [ -x "$candidate/server/rollguard-leaderboard" ] && { bin="$candidate/server/rollguard-leaderboard"; break; }
  done
fi
[ -n "$bin" ] && [ -x "$bin" ] || { echo "usage: $0 path/to/rollguard-leaderboard" >&2; exit 2; }
for tool in wrk nginx python3 curl awk; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install wrk nginx-light)" >&2; exit 2; }
done

duration=${DURATION:-5}
threads=${THREADS:-4}
connections=${CONNECTIONS:-8}
work=$(mktemp -d)
service_pid=""
nginx_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

requests_per_second() { awk '/^Requests\/sec:/ { print $2 }'; }
setting() { sed -n "s/^$1 = [\"']\\(.*\\)[\"']\$/\\1/p" "$work/settings.toml"; }

# The service, on a fresh database.
"$bin" --listen 127.0.0.1:0 --db "$work/board.db" --client-settings "$work/settings.toml" --max-rows 1000 \
  >"$work/ready.txt" 2>"$work/service.log" &
service_pid=$!
for _ in $(seq 100); do [ -s "$work/ready.txt" ] && break; sleep 0.1; done
base=$(sed -n 's/^rollguard-leaderboard listening on \(http[^ ]*\)$/\1/p' "$work/ready.txt")
[ -n "$base" ] || { echo "$0: the service did not start" >&2; cat "$work/service.log" >&2; exit 1; }
read_code=$(setting public_code)
write_code=$(setting private_code)
path_prefix=${base#http://*/}
host_port=${base#http://}
host_port=${host_port%%/*}

# Durable adds: every request is its own committed row (distinct names per wrk thread and request).
cat >"$work/add.lua" <<LUA
local created = 0
function setup(thread) thread:set("id", created); created = created + 1 end
counter = 0
function init(args) prefix = args[1] or "" end
function request()
  counter = counter + 1
  return wrk.format("GET", "/${path_prefix}${write_code}/add-pipe/" .. prefix .. "t" .. id .. "n" .. counter .. "/" .. (counter * 7 + id))
end
LUA
single_rps=$(wrk -t1 -c1 -d"${duration}s" -s "$work/add.lua" "http://$host_port/" -- single | requests_per_second)
add_out=$(wrk -t"$threads" -c"$connections" -d"${duration}s" -s "$work/add.lua" "http://$host_port/" -- many)
add_rps=$(requests_per_second <<<"$add_out")
added=$(awk '/requests in/ { sub(",", "", $1); print $1 }' <<<"$add_out")
add_errors=$(awk '/Non-2xx/ { print $NF }' <<<"$add_out")
stored="?"
command -v sqlite3 >/dev/null && stored=$(sqlite3 "file:$work/board.db?mode=ro" "SELECT count(*) FROM scores WHERE name LIKE 'many%'")

# Top up to at least 1000 rows so the fetch reply is a full board.
rows=$(curl -s "$base$read_code/pipe" | grep -c . || true)
i=0
while [ "$rows" -lt 1000 ]; do
  i=$((i + 1))
  curl -s -o /dev/null "$base$write_code/add-pipe/fill$i/$i"
  rows=$((rows + 1))
done
sleep 1.1  # The service refuses a client's identical request within a second.
curl -s "$base$read_code/pipe" >"$work/pipe.txt"
rows=$(grep -c . "$work/pipe.txt")
[ "$rows" -eq 1000 ] || { echo "$0: expected a 1000-row reply, got $rows rows" >&2; head -3 "$work/pipe.txt" >&2; exit 1; }
bytes=$(wc -c <"$work/pipe.txt")

# A query that changes with every request keeps fetches from being identical repeats; the path
# alone selects the reply, for the service and for nginx alike.
cat >"$work/fetch.lua" <<LUA
counter = 0
function request()
  counter = counter + 1
  return wrk.format("GET", wrk.path .. "?r=" .. counter)
end
LUA
fetch() { wrk -t"$threads" -c"$connections" -d"${duration}s" -s "$work/fetch.lua" "$1" | requests_per_second; }
service_rps=$(fetch "$base$read_code/pipe")

# nginx serving the same bytes at the same path.
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/www/${path_prefix}${read_code}" "$work/nginx"
cp "$work/pipe.txt" "$work/www/${path_prefix}${read_code}/pipe"
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
cat >"$work/nginx.conf" <<NGINX
$user_line
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  default_type "text/plain; charset=utf-8";
  sendfile on;
  keepalive_requests 1000;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
NGINX
nginx -p "$work/nginx" -c "$work/nginx.conf" 2>"$work/nginx/start.log" &
nginx_pid=$!
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/${path_prefix}${read_code}/pipe" && break; sleep 0.1; done
cmp -s "$work/pipe.txt" <(curl -s "http://127.0.0.1:$nginx_port/${path_prefix}${read_code}/pipe") ||
  { echo "$0: nginx does not serve the same body" >&2; cat "$work/nginx/start.log" "$work/nginx/error.log" >&2; exit 1; }
nginx_rps=$(fetch "http://127.0.0.1:$nginx_port/${path_prefix}${read_code}/pipe")

echo "board: $rows rows, $bytes bytes per reply; wrk -t$threads -c$connections -d${duration}s on loopback, $(nproc) CPUs"
printf 'fetch, rollguard-leaderboard: %12.0f requests/s\n' "$service_rps"
printf 'fetch, nginx (same body):     %12.0f requests/s\n' "$nginx_rps"
printf 'fetch ratio service/nginx:    %12.2f\n' "$(awk -v a="$service_rps" -v b="$nginx_rps" 'BEGIN { print a / b }')"
printf 'add, durable (synced commit): %12.0f requests/s (%s answered, %s rows stored, %s errors)\n' \
  "$add_rps" "$added" "$stored" "${add_errors:-0}"
printf 'add, durable, one connection: %12.0f requests/s\n' "$single_rps"
