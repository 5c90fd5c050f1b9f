#!/bin/sh
# Replaying a long game: a ten-minute game is recorded headless from a script (a cube every
# second, the ball put back on the board every second so the game lasts), then played back from
# its replay file, as the service's verification does. Both runs are pinned to one core and timed
# side by side; the report gives the replay's size, the game time reached and the CPU seconds.
# Usage: bench/replay-verify.sh [BUILD_DIR] [MINUTES]   (a Release build is best)
set -eu
build=${1:-build}
minutes=${2:-10}
game="$build/rollguard"
[ -x "$game" ] || { echo "no $game: build the rollguard target first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
printf '[leaderboard]\nbase_url = "http://127.0.0.1:9/lb/"\n' >"$work/settings.toml"
seconds=$((minutes * 60))
i=0
while [ "$i" -lt "$seconds" ]; do
    echo "tap-cell $((i % 10)) $(((i * 7) % 10))"
    echo "ball 0 0 1 1"
    echo "seconds 0.966"
    i=$((i + 1))
done >"$work/script"
echo dump >>"$work/script"

common="--headless --lang en --settings $work/settings.toml --seed 7"
timed() {  # prints the CPU seconds (user + system) of the command
    # A script line may fail (no ball to put back once the game is over); the run is timed all the same.
    /usr/bin/time -f '%U %S' -o "$work/time" taskset -c 0 "$@" >"$work/out" 2>/dev/null || true
    tail -n 1 "$work/time" | awk '{ printf "%.2f", $1 + $2 }'
}
echo '{"NoEsLaPrimeraPartida":1}' >"$work/prefs.json"
record=$(timed "$game" $common --prefs "$work/prefs.json" --mode joc --script "$work/script" --replay-out "$work/game.rgr")
recorded=$(tail -n 1 "$work/out")
play=$(timed "$game" $common --prefs "$work/prefs.json" --replay "$work/game.rgr")
played=$(tail -n 1 "$work/out")
[ "$recorded" = "$played" ] && same=yes || same=NO
ms=$(printf '%s' "$played" | sed -n 's/.*"tempsJocMs":\([0-9]*\).*/\1/p')
frames=$(printf '%s' "$played" | sed -n 's/.*"frame":\([0-9]*\).*/\1/p')
echo "frames: $frames   game time: ${ms} ms   replay file: $(stat -c %s "$work/game.rgr") bytes"
echo "CPU seconds, one core: scripted run (recording) $record   replay $play   final dumps identical: $same"
