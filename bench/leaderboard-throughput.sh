#!/usr/bin/env bash
# Fetch and add throughput of rollguard-leaderboard on loopback, with nginx serving the same
# 1000-row reply from a file as the yardstick for fetches (requests/s at 8 and 64 connections, p99
# at 64), then the latency of a fetch while 10,000 idle connections and 200 clients sending a byte
# a second are open.
#
#   bench/leaderboard-throughput.sh [path/to/rollguard-leaderboard]
#
# Needs wrk and nginx (not part of the normal test set-up): apt-get install wrk nginx-light
# Use a build without sanitizers, e.g.
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-release --target rollguard-leaderboard
# Knobs: DURATION (s, default 5), THREADS (wrk threads, 4), CONNECTIONS (the fetch loads, "8 64";
# the add load is the last of them), IDLE (10000), SLOW (200), SERVICE_ARGS (more options for the
# service, e.g. "--threads 8"), SERVER_CORES (taskset list for the service and nginx alike, default
# 0-3) and CLIENT_CORES (for wrk, default 4-7), ROUNDS (fetch rounds a load, alternating between the
# service and nginx; the medians are compared, default 3).
set -euo pipefail
ulimit -n "$(ulimit -Hn)"  # The idle connections are descriptors here and in the service.

bin=${1:-}
if [ -z "$bin" ]; then
  for candidate in build-release build build-lb-release; do
    [ -x "$candidate/server/rollguard-leaderboard" ] && { bin="$candidate/server/rollguard-leaderboard"; break; }
  done
fi
[ -n "$bin" ] && [ -x "$bin" ] || { echo "usage: $0 path/to/rollguard-leaderboard" >&2; exit 2; }
for tool in wrk nginx python3 curl awk taskset; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install wrk nginx-light)" >&2; exit 2; }
done

duration=${DURATION:-5}
threads=${THREADS:-4}
connection_loads=${CONNECTIONS:-8 64}
connections=${connection_loads##* }
idle=${IDLE:-10000}
server_cores=${SERVER_CORES:-0-3}
client_cores=${CLIENT_CORES:-4-7}
rounds=${ROUNDS:-3}
slow=${SLOW:-200}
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
# The idle connections stay for the whole measurement: a header time-out longer than it, and no
# per-address bound (they all come from one machine).
taskset -c "$server_cores" "$bin" --listen 127.0.0.1:0 --db "$work/board.db" --client-settings "$work/settings.toml" --max-rows 1000 \
  --header-timeout 300 --max-connections-per-address 0 --max-connections 20000 ${SERVICE_ARGS:-} \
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
single_rps=$(taskset -c "$client_cores" wrk -t1 -c1 -d"${duration}s" -s "$work/add.lua" "http://$host_port/" -- single | requests_per_second)
add_out=$(taskset -c "$client_cores" wrk -t"$threads" -c"$connections" -d"${duration}s" -s "$work/add.lua" "http://$host_port/" -- many)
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
fetch() { taskset -c "$client_cores" wrk -t"$threads" -c"$2" -d"${duration}s" --latency -s "$work/fetch.lua" "$1" >"$3"; }
p99_ms() {  # wrk's 99% line ("99%  1.23ms"), in milliseconds.
  awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
    f = (u == "us") ? 0.001 : (u == "s") ? 1000 : (u == "m") ? 60000 : 1; printf "%.2f", v * f }' "$1"
}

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
taskset -c "$server_cores" nginx -p "$work/nginx" -c "$work/nginx.conf" 2>"$work/nginx/start.log" &
nginx_pid=$!
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/${path_prefix}${read_code}/pipe" && break; sleep 0.1; done
cmp -s "$work/pipe.txt" <(curl -s "http://127.0.0.1:$nginx_port/${path_prefix}${read_code}/pipe") ||
  { echo "$0: nginx does not serve the same body" >&2; cat "$work/nginx/start.log" "$work/nginx/error.log" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "board: $rows rows, $bytes bytes per reply; wrk -t$threads -d${duration}s on loopback, $(nproc) CPUs;" \
  "service and nginx on cores $server_cores, wrk on $client_cores; load $(uptime | sed 's/.*load average: //')"
# Alternating rounds at each load, so both see the same machine; the medians are compared.
for c in $connection_loads; do
  service_all="" nginx_all="" service_p99="" nginx_p99=""
  for r in $(seq "$rounds"); do
    fetch "$base$read_code/pipe" "$c" "$work/service-$c-$r.txt"
    fetch "http://127.0.0.1:$nginx_port/${path_prefix}${read_code}/pipe" "$c" "$work/nginx-$c-$r.txt"
    service_all+="$(requests_per_second <"$work/service-$c-$r.txt")"$'\n'
    nginx_all+="$(requests_per_second <"$work/nginx-$c-$r.txt")"$'\n'
    service_p99+="$(p99_ms "$work/service-$c-$r.txt")"$'\n'
    nginx_p99+="$(p99_ms "$work/nginx-$c-$r.txt")"$'\n'
  done
  service_rps=$(grep . <<<"$service_all" | median)
  nginx_rps=$(grep . <<<"$nginx_all" | median)
  printf 'fetch, %3d connections: service %9.0f requests/s (p99 %6s ms), nginx %9.0f requests/s (p99 %6s ms), ratio %.2f (medians of %d)\n' \
    "$c" "$service_rps" "$(grep . <<<"$service_p99" | median)" "$nginx_rps" "$(grep . <<<"$nginx_p99" | median)" \
    "$(awk -v a="$service_rps" -v b="$nginx_rps" 'BEGIN { print a / b }')" "$rounds"
done
printf 'add, durable, %d connections: %9.0f requests/s (%s answered, %s rows stored, %s errors)\n' \
  "$connections" "$add_rps" "$added" "$stored" "${add_errors:-0}"
printf 'add, durable, one connection: %9.0f requests/s\n' "$single_rps"

# Idle and slow clients, each idle one from one of many loopback addresses, then fetches timed
# from a client of its own.
python3 - "$host_port" "/${path_prefix}${read_code}/pipe" "$idle" "$slow" <<'PY'
import resource, socket, sys, time
host, port = sys.argv[1].rsplit(":", 1)
path, idle, slow = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
def connect(index, block):
    s = socket.socket()
    s.bind(("127.%d.%d.%d" % (block, index // 250 % 250, index % 250 + 1), 0))
    s.connect((host, int(port)))
    return s
held = [connect(i // 50, 1) for i in range(idle)]
slow_clients = [connect(i, 2) for i in range(slow)]
head = b"GET /healthz HTTP/1.1\r\nX-Slow: "
def trickle(step):
    for s in slow_clients:
        s.send(head[step:step + 1] if step < len(head) else b"a")
def fetch():
    start = time.monotonic()
    s = socket.create_connection((host, int(port)))
    s.sendall(("GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % path).encode())
    got = b""
    while True:
        part = s.recv(65536)
        if not part:
            break
        got += part
    s.close()
    assert got.startswith(b"HTTP/1.1 200"), got[:100]
    return (time.monotonic() - start) * 1000
times = []
for step in range(10):
    trickle(step)
    for _ in range(5):
        times.append(fetch())
        time.sleep(0.2)
still_open = 0
for s in held:
    s.setblocking(False)
    try:
        still_open += s.recv(1) != b""
    except BlockingIOError:
        still_open += 1
times.sort()
print("fetch behind %d idle (%d still open) and %d slow connections: median %.1f ms, max %.1f ms over %d fetches"
      % (idle, still_open, slow, times[len(times) // 2], times[-1], len(times)))
PY
