#!/bin/sh
# Replaying a long game: a ten-minute game is recorded headless from a script (a cube every
# second, the ball put back on the board every second so the game lasts), then played back from
# its replay file, as the service's verification does. Runs are pinned to one core; the report
# gives the replay's size, the game time reached and the CPU seconds.
#
# With a reference build (e.g. the main branch built in another folder) the reference records the
# same script into a replay of its own (an older build may not read this build's replay format)
# and plays it back, the two alternating ROUNDS times side by side; the report gives the ratio of
# their CPU seconds (the median of the rounds each) and whether each prints its recorded game's final
# state. With INSTRUCTIONS=1 the two replays are counted in instructions
# under callgrind instead (slow: use a few minutes of game), which a shared machine does not skew.
# Usage: bench/replay-verify.sh [BUILD_DIR] [MINUTES] [REFERENCE_BUILD_DIR]   (Release builds are best)
#        env ROUNDS (default 3), INSTRUCTIONS=1, CORE (the core the runs are pinned to, default 0),
#        VERIFIER (the program of BUILD_DIR that plays the replays: rollguard, the default, or
#        rollguard-headless, the service's verifier; the reference plays its own with rollguard)
set -eu
build=${1:-build}
minutes=${2:-10}
reference=${3:-}
rounds=${ROUNDS:-3}
game="$build/rollguard"
[ -x "$game" ] || { echo "no $game: build the rollguard target first" >&2; exit 2; }
# The program of this build that plays the replays back: the service's verifier is rollguard-headless.
verifier="$build/${VERIFIER:-rollguard}"
[ -x "$verifier" ] || { echo "no $verifier: build it first" >&2; exit 2; }
if [ -n "$reference" ]; then
    [ -x "$reference/rollguard" ] || { echo "no $reference/rollguard: build the reference first" >&2; exit 2; }
fi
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
timed() {  # prints the CPU seconds (user + system) of the command; its last output line goes to $work/out
    # A script line may fail (no ball to put back once the game is over); the run is timed all the same.
    /usr/bin/time -f '%U %S' -o "$work/time" taskset -c "${CORE:-0}" "$@" >"$work/out" 2>/dev/null || true
    tail -n 1 "$work/time" | awk '{ printf "%.2f", $1 + $2 }'
}
counted() {  # prints the instructions callgrind counts for the command
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >"$work/out" 2>"$work/callgrind" || true
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind"
}
replay() {  # replay BINARY FILE: CPU seconds or instructions of one headless replay
    if [ "${INSTRUCTIONS:-0}" = 1 ]; then counted "$1" $common --prefs "$work/prefs.json" --replay "$2"
    else timed "$1" $common --prefs "$work/prefs.json" --replay "$2"; fi
}
median() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo '{"NoEsLaPrimeraPartida":1}' >"$work/prefs.json"
record=$(timed "$game" $common --prefs "$work/prefs.json" --mode joc --script "$work/script" --replay-out "$work/game.rgr")
recorded=$(tail -n 1 "$work/out")
if [ -n "$reference" ]; then
    timed "$reference/rollguard" $common --prefs "$work/prefs.json" --mode joc --script "$work/script" \
        --replay-out "$work/reference.rgr" >/dev/null
    refrecorded=$(tail -n 1 "$work/out")
fi
unit="CPU seconds"
[ "${INSTRUCTIONS:-0}" = 1 ] && { unit="instructions"; rounds=1; }
play=""
ref=""
same=yes
refsame=yes
n=0
while [ "$n" -lt "$rounds" ]; do
    play="$play $(replay "$verifier" "$work/game.rgr")"
    [ "$(tail -n 1 "$work/out")" = "$recorded" ] || same=NO
    if [ -n "$reference" ]; then
        ref="$ref $(replay "$reference/rollguard" "$work/reference.rgr")"
        [ "$(tail -n 1 "$work/out")" = "$refrecorded" ] || refsame=NO
    fi
    n=$((n + 1))
done
plays=$play
play=$(median "$play")
[ -n "$reference" ] && { refs=$ref; ref=$(median "$ref"); }
ms=$(printf '%s' "$recorded" | sed -n 's/.*"tempsJocMs":\([0-9]*\).*/\1/p')
frames=$(printf '%s' "$recorded" | sed -n 's/.*"frame":\([0-9]*\).*/\1/p')
echo "frames: $frames   game time: ${ms} ms   replay file: $(stat -c %s "$work/game.rgr") bytes"
echo "CPU seconds, one core: scripted run (recording) $record"
echo "replay, $unit (median of $rounds:$plays): $play   final dump as recorded: $same"
if [ -n "$reference" ]; then
    echo "reference replay, $unit (median of $rounds:$refs): $ref   final dump as recorded: $refsame"
    awk -v r="$ref" -v p="$play" 'BEGIN { if (r > 0) printf "this build / reference: %.3f\n", p / r }'
fi
