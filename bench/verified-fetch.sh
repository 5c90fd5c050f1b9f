#!/usr/bin/env bash
# Fetches of rollguard-leaderboard while its verified board verifies replays, against the same
# fetches while it is idle: requests/s and p99 of wrk at CONNECTIONS, the phases alternating ROUNDS
# times in one run (best of the rounds each, and the ratios to idle). During a busy phase a feeder
# keeps every verify worker fed with submissions of a recorded game, and the report says how many
# the workers played meanwhile. The control phase plays the same replay as many times at once
# outside the service (the game run by hand, at the same niceness), so what the verifying phase
# loses beyond the control's loss is the service's own doing; what both lose is the CPU the games
# take on this machine. Then one long game (MINUTES of play) is sent through the
# service and timed from its submission to its verdict.
#
#   bench/verified-fetch.sh [BUILD_DIR]     (a Release build: rollguard and rollguard-leaderboard)
#
# The verifier is the game behind a wrapper that drops --verify-seed: the service draws its
# tickets' seeds, which a recorded game cannot have, so every submission is played to its end and
# then refused on the service's own seed check; the work per submission is that of an accepted game.
# The long game keeps its ball on the board with the driver's test aid, so it lasts; the wrapper lets
# the game play it all the same. Needs wrk, python3, curl.
# Knobs: DURATION (s per phase, 5), ROUNDS (3), CONNECTIONS (64), THREADS (wrk threads, 4),
# WORKERS (--verify-workers, 2), MINUTES (the long game, 10).
set -euo pipefail
build=${1:-build-release}
bin="$build/server/rollguard-leaderboard"
game="$build/rollguard"
for f in "$bin" "$game"; do [ -x "$f" ] || { echo "$0: no $f: build it first (a Release build)" >&2; exit 2; }; done
for tool in wrk python3 curl; do command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }; done
duration=${DURATION:-5}
rounds=${ROUNDS:-3}
connections=${CONNECTIONS:-64}
threads=${THREADS:-4}
workers=${WORKERS:-2}
minutes=${MINUTES:-10}
work=$(mktemp -d)
service_pid=""
feeder_pid=""
cleanup() {
  [ -n "$feeder_pid" ] && kill "$feeder_pid" 2>/dev/null && wait "$feeder_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

# The games: one that ends by itself (the feeder's), one long one kept going by the test aid.
printf '[leaderboard]\nbase_url = "http://127.0.0.1:9/lb/"\n' >"$work/settings.toml"
record() {  # record SCRIPT OUT
  echo '{"NoEsLaPrimeraPartida":1}' >"$work/prefs.json"
  "$game" --headless --lang en --settings "$work/settings.toml" --prefs "$work/prefs.json" --seed 91 --mode joc \
    --script "$1" --replay-out "$2" >"$2.out" 2>/dev/null || true
}
printf 'tap-cell 2 3\nframes 40\ntap-cell 7 7\nseconds 25\ntap-cell 5 1\nseconds 40\ndump\n' >"$work/short.txt"
record "$work/short.txt" "$work/short.rgr"
i=0
while [ "$i" -lt $((minutes * 60)) ]; do
  printf 'tap-cell %d %d\nball 0 0 1 1\nseconds 0.966\n' $((i % 10)) $(((i * 7) % 10))
  i=$((i + 1))
done >"$work/long.txt"
echo dump >>"$work/long.txt"
record "$work/long.txt" "$work/long.rgr"

cat >"$work/verifier" <<SH
#!/bin/sh
# The game, playing whatever replay it is given: --verify-seed and its value dropped.
for a do
  shift
  case "\$skip\$a" in --verify-seed) skip=1 ;; 1*) skip= ;; *) set -- "\$@" "\$a" ;; esac
done
exec "$PWD/$game" "\$@"
SH
chmod +x "$work/verifier"

"$bin" --listen 127.0.0.1:0 --db "$work/board.db" --client-settings "$work/settings-service.toml" \
  --verifier "$work/verifier" --verify-workers "$workers" --verify-queue 10000 --verify-budget 600 \
  --tickets-per-hour 1000000 --unstarted-tickets 100000 --max-replay-bytes 16777216 \
  --max-connections-per-address 0 >"$work/ready.txt" 2>"$work/service.log" &
service_pid=$!
for _ in $(seq 100); do [ -s "$work/ready.txt" ] && break; sleep 0.1; done
base=$(sed -n 's/^rollguard-leaderboard listening on \(http[^ ]*\)$/\1/p' "$work/ready.txt")
[ -n "$base" ] || { echo "$0: the service did not start" >&2; cat "$work/service.log" >&2; exit 1; }
read_code=$(sed -n "s/^public_code = [\"']\\(.*\\)[\"']\$/\\1/p" "$work/settings-service.toml")
host_port=${base#http://}
host_port=${host_port%%/*}
verified="http://$host_port/verified/v1"
write_code=$(sed -n "s/^private_code = [\"']\\(.*\\)[\"']\$/\\1/p" "$work/settings-service.toml")
for i in $(seq 200); do curl -s -o /dev/null "$base$write_code/add-pipe/p$i/$((i * 100))"; done

metric() { curl -s "http://$host_port/metrics" | awk -v k="$1" '$1 == k { print $2 }'; }
decided() { echo $(($(metric 'rollguard_verifications_total{result="accepted"}') + $(metric 'rollguard_verifications_total{result="refused"}') + $(metric 'rollguard_verifications_total{result="failed"}'))); }

# Submits the game again and again, keeping 2 submissions per worker waiting.
cat >"$work/feeder.py" <<'PY'
import json, sys, time, urllib.request
base, replay, workers = sys.argv[1], open(sys.argv[2], "rb").read(), int(sys.argv[3])
def post(path, body=b""):
    request = urllib.request.Request(base + path, data=body, method="POST")
    with urllib.request.urlopen(request) as reply:
        return reply.read()
def waiting():
    with urllib.request.urlopen(base.replace("/verified/v1", "") + "/metrics") as reply:
        for line in reply.read().decode().splitlines():
            if line.startswith('rollguard_verify_queue{state="waiting"}'):
                return int(line.split()[1])
    return 0
while True:
    if waiting() >= 2 * workers:
        time.sleep(0.01)
        continue
    ticket = json.loads(post("/tickets"))["ticket"]
    post("/tickets/%s/start" % ticket)
    post("/tickets/%s/replay?name=feeder&time=1" % ticket, replay)
PY

cat >"$work/fetch.lua" <<LUA
counter = 0
function request()
  counter = counter + 1
  return wrk.format("GET", wrk.path .. "?r=" .. counter)
end
LUA
fetch() { wrk -t"$threads" -c"$connections" -d"${duration}s" --latency -s "$work/fetch.lua" "$base$read_code/pipe" >"$1"; }
rps() { awk '/^Requests\/sec:/ { print $2 }' "$1"; }
p99_ms() {
  awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
    f = (u == "us") ? 0.001 : (u == "s") ? 1000 : (u == "m") ? 60000 : 1; printf "%.2f", v * f }' "$1"
}
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 > a + 0) ? b : a }'; }
lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }

echo "fetch of a $(curl -s "$base$read_code/pipe" | grep -c .)-row board, wrk -t$threads -c$connections -d${duration}s, $(nproc) CPUs;" \
  "$workers verify workers; the feeder's game: $(stat -c %s "$work/short.rgr") bytes"
# The control's load: WORKERS loops playing the replay with the game directly.
cat >"$work/control.sh" <<SH
#!/bin/sh
while :; do
  nice -n 10 "$PWD/$game" --headless --quiet --settings "$work/settings.toml" --prefs "$work/control-prefs.json" \
    --replay "$work/short.rgr" >/dev/null 2>&1
  echo >>"$work/control-count"
done
SH
chmod +x "$work/control.sh"
control() {  # control OUT: fetches while WORKERS control loops run; prints the replays they played
  : >"$work/control-count"
  local pids=""
  for _ in $(seq "$workers"); do setsid "$work/control.sh" & pids="$pids $!"; done
  sleep 1
  local before after
  before=$(wc -l <"$work/control-count")
  fetch "$1"
  after=$(wc -l <"$work/control-count")
  for pid in $pids; do kill -- -"$pid" 2>/dev/null || kill "$pid"; done
  wait 2>/dev/null || true
  echo $((after - before))
}
idle_rps="" busy_rps="" idle_p99="" busy_p99="" control_rps="" played=0
for round in $(seq "$rounds"); do
  fetch "$work/idle.txt"
  python3 "$work/feeder.py" "$verified" "$work/short.rgr" "$workers" 2>"$work/feeder.log" &
  feeder_pid=$!
  sleep 1  # The workers busy before the count starts.
  before=$(decided)
  fetch "$work/busy.txt"
  after=$(decided)
  kill "$feeder_pid"; wait "$feeder_pid" 2>/dev/null || true; feeder_pid=""
  # Let the queue drain before the control phase.
  while [ "$(metric 'rollguard_verify_queue{state="waiting"}')" != 0 ] || [ "$(metric 'rollguard_verify_queue{state="verifying"}')" != 0 ]; do sleep 0.2; done
  controlled=$(control "$work/control.txt")
  printf 'round %d: idle %7.0f/s (p99 %s ms), verifying %7.0f/s (p99 %s ms, %d replays played), control %7.0f/s (p99 %s ms, %d replays played)\n' \
    "$round" "$(rps "$work/idle.txt")" "$(p99_ms "$work/idle.txt")" "$(rps "$work/busy.txt")" "$(p99_ms "$work/busy.txt")" \
    $((after - before)) "$(rps "$work/control.txt")" "$(p99_ms "$work/control.txt")" "$controlled"
  control_rps=$(best "$control_rps" "$(rps "$work/control.txt")")
  idle_rps=$(best "$idle_rps" "$(rps "$work/idle.txt")")
  busy_rps=$(best "$busy_rps" "$(rps "$work/busy.txt")")
  idle_p99=$(lowest "$idle_p99" "$(p99_ms "$work/idle.txt")")
  busy_p99=$(lowest "$busy_p99" "$(p99_ms "$work/busy.txt")")
  played=$((played + after - before))
done
printf 'best of %d: idle %.0f/s (p99 %s ms), verifying %.0f/s (p99 %s ms), control %.0f/s; verifying / idle %.2f, control / idle %.2f, verifying / control %.2f; %d replays verified\n' \
  "$rounds" "$idle_rps" "$idle_p99" "$busy_rps" "$busy_p99" "$control_rps" \
  "$(awk -v a="$busy_rps" -v b="$idle_rps" 'BEGIN { print a / b }')" \
  "$(awk -v a="$control_rps" -v b="$idle_rps" 'BEGIN { print a / b }')" \
  "$(awk -v a="$busy_rps" -v b="$control_rps" 'BEGIN { print a / b }')" "$played"

# One long game through the service: from its submission to its verdict.
ticket=$(curl -s -X POST "$verified/tickets" | python3 -c 'import json, sys; print(json.load(sys.stdin)["ticket"])')
curl -s -o /dev/null -X POST "$verified/tickets/$ticket/start"
start=$(date +%s.%N)
curl -s -o /dev/null -X POST --data-binary @"$work/long.rgr" "$verified/tickets/$ticket/replay?name=long&time=1"
while curl -s "$verified/tickets/$ticket" | grep -q '"status":"\(queued\|verifying\)"'; do sleep 0.05; done
end=$(date +%s.%N)
frames=$(sed -n 's/.*"frame":\([0-9]*\).*/\1/p' "$work/long.rgr.out")
ms=$(sed -n 's/.*"tempsJocMs":\([0-9]*\).*/\1/p' "$work/long.rgr.out")
printf 'long game: %s frames, %s ms of game time, replay %s bytes: verified through the service in %.2f s (%s)\n' \
  "$frames" "$ms" "$(stat -c %s "$work/long.rgr")" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
  "$(curl -s "$verified/tickets/$ticket" | python3 -c 'import json, sys; print(json.load(sys.stdin).get("reason", ""))')"
