#!/usr/bin/env bash
# Fetches of rollguard-leaderboard while its verified board verifies replays, against the same
# fetches while it is idle: requests/s and p99 of wrk at CONNECTIONS, the phases alternating ROUNDS
# times in one run (best of the rounds each, and the ratios to idle). During a busy phase a feeder
# keeps every verify worker fed with submissions of a recorded game, and the report says how many
# the workers played meanwhile. The control phase plays the same replay as many times at once
# outside the service (the game run by hand, at the same niceness), so what the verifying phase
# loses beyond the control's loss is the service's own doing; what both lose is the CPU the games
# take on this machine. Then one long game (MINUTES of play) is timed as the verifier plays it.
#
#   bench/verified-fetch.sh [BUILD_DIR]     (a Release build: rollguard and rollguard-leaderboard)
#
# The service checks what needs no simulation before it queues a replay (the seed, the pace against
# the wall time, no test aids), so the feeder plays by those rules: it takes tickets ahead, starts
# them, writes each ticket's seed into a copy of a recorded game (the header's seed and checksum)
# and sends it once the game's length has passed since its start. With that seed the verifier (the
# game) plays another game than the recorded one, to the end of its frames all the same, and the
# service then refuses it for its time; the work per submission is that of an accepted game. The long game keeps its ball on the
# board with the driver's test aid, which the service refuses before queueing: it is timed as the
# service runs the verifier, outside the service. The run fails when no replay was verified.
# Needs wrk, python3, curl.
# Knobs: DURATION (s per phase, 5), ROUNDS (3), CONNECTIONS (64), THREADS (wrk threads, 4),
# WORKERS (--verify-workers, 2), MINUTES (the long game, 10).
set -euo pipefail
build=${1:-build-release}
[ -d "$build" ] || { echo "$0: no build folder $build" >&2; exit 2; }
build=$(cd "$build" && pwd)  # absolute, whether given so or not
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
printf 'tap-cell 2 3\nframes 40\ntap-cell 7 7\nseconds 8\ndump\n' >"$work/short.txt"
record "$work/short.txt" "$work/short.rgr"
i=0
while [ "$i" -lt $((minutes * 60)) ]; do
  printf 'tap-cell %d %d\nball 0 0 1 1\nseconds 0.966\n' $((i % 10)) $(((i * 7) % 10))
  i=$((i + 1))
done >"$work/long.txt"
echo dump >>"$work/long.txt"
record "$work/long.txt" "$work/long.rgr"


"$bin" --listen 127.0.0.1:0 --db "$work/board.db" --client-settings "$work/settings-service.toml" \
  --verifier "$game" --verify-workers "$workers" --verify-queue 10000 --verify-per-address 10000 --verify-budget 600 \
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
# Replays played to their end: accepted, or refused after the game played them (the feeder's
# submissions are all queued, so every refusal of theirs came from a verifier run).
played_count() { echo $(($(metric 'rollguard_verifications_total{result="accepted"}') + $(metric 'rollguard_verifications_total{result="refused"}'))); }

# Keeps 2 submissions per worker waiting while "$work/feed" exists: tickets are taken and started
# ahead, and each is sent with its own seed once the game's length has passed since its start.
cat >"$work/feeder.py" <<'PY'
import json, os, struct, sys, time, urllib.error, urllib.request, zlib
base, recorded, workers, flag, counts = sys.argv[1], open(sys.argv[2], "rb").read(), int(sys.argv[3]), sys.argv[4], sys.argv[5]
def varint(data, at):
    value = shift = 0
    while True:
        byte = data[at]; at += 1
        value |= (byte & 0x7F) << shift; shift += 7
        if not byte & 0x80: return value, at
def frame_seconds(data):  # the replay's total frame time: the feeder sends it that long after the start
    return float(sys.argv[6])
length, at = varint(recorded, 5)
seed_at = at + length + 1  # after the build name and the scene mode byte
def with_seed(seed):
    body = bytearray(recorded[:-4])
    body[seed_at:seed_at + 8] = struct.pack("<Q", seed)
    return bytes(body) + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)
def post(path, body=b""):
    request = urllib.request.Request(base + path, data=body, method="POST")
    try:
        with urllib.request.urlopen(request) as reply:
            return reply.status, reply.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()
def waiting():
    with urllib.request.urlopen(base.replace("/verified/v1", "") + "/metrics") as reply:
        for line in reply.read().decode().splitlines():
            if line.startswith('rollguard_verify_queue{state="waiting"}'):
                return int(line.split()[1])
    return 0
length_s = frame_seconds(recorded)
started, sent, refused = [], 0, 0
last_start = 0.0
while True:
    now = time.time()
    if now - last_start > 0.05:  # ahead of need: twenty new games a second
        status, body = post("/tickets")
        ticket = json.loads(body)
        post("/tickets/%s/start" % ticket["ticket"])
        started.append((time.time(), ticket["ticket"], ticket["seed"]))
        last_start = now
    started = [t for t in started if now - t[0] < length_s + 2]  # past the pace's tolerance: dropped
    if os.path.exists(flag) and started and now - started[0][0] >= length_s and waiting() < 2 * workers:
        at_start, ticket, seed = started.pop(0)
        status, _ = post("/tickets/%s/replay?name=feeder&time=1" % ticket, with_seed(seed))
        if status == 202: sent += 1
        else: refused += 1
        with open(counts, "w") as out: out.write("%d %d\n" % (sent, refused))
    else:
        time.sleep(0.005)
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
  nice -n 10 "$game" --headless --quiet --settings "$work/settings.toml" --prefs "$work/control-prefs.json" \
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
# The feeder starts its tickets now: the first are sent once a game's length has passed.
short_seconds=$(python3 -c 'import sys; print(int(sys.argv[1]) / 60.0)' "$(sed -n 's/.*"frame":\([0-9]*\).*/\1/p' "$work/short.rgr.out")")
python3 "$work/feeder.py" "$verified" "$work/short.rgr" "$workers" "$work/feed" "$work/feeder-counts" "$short_seconds" \
  2>"$work/feeder.log" &
feeder_pid=$!
sleep "$(python3 -c 'import sys; print(float(sys.argv[1]) + 1)' "$short_seconds")"
idle_rps="" busy_rps="" idle_p99="" busy_p99="" control_rps="" played=0
for round in $(seq "$rounds"); do
  fetch "$work/idle.txt"
  : >"$work/feed"
  sleep 1  # The workers busy before the count starts.
  before=$(played_count)
  fetch "$work/busy.txt"
  after=$(played_count)
  rm -f "$work/feed"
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

kill "$feeder_pid"; wait "$feeder_pid" 2>/dev/null || true; feeder_pid=""
read -r fed fed_refused <"$work/feeder-counts" 2>/dev/null || { fed=0; fed_refused=0; }
failed=$(metric 'rollguard_verifications_total{result="failed"}')
if [ "$played" -le 0 ] || [ "$fed_refused" -gt 0 ] || [ "${failed:-0}" -gt 0 ]; then
  echo "$0: the verifying phase measured nothing sound: $played replays played, $fed queued," \
    "$fed_refused refused before the queue, ${failed:-0} verifier runs failed" >&2
  tail -5 "$work/service.log" >&2
  exit 1
fi

# The long game, played again as the verifier plays it (its test aid is refused before the queue).
start=$(date +%s.%N)
"$game" --headless --quiet --settings "$work/settings.toml" --prefs "$work/prefs.json" \
  --replay "$work/long.rgr" >"$work/long-verify.out" 2>&1 || { cat "$work/long-verify.out" >&2; exit 1; }
end=$(date +%s.%N)
frames=$(sed -n 's/.*"frame":\([0-9]*\).*/\1/p' "$work/long.rgr.out")
ms=$(sed -n 's/.*"tempsJocMs":\([0-9]*\).*/\1/p' "$work/long.rgr.out")
printf 'long game: %s frames, %s ms of game time, replay %s bytes: played again by the verifier in %.2f s\n' \
  "$frames" "$ms" "$(stat -c %s "$work/long.rgr")" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
