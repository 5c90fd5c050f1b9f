#!/bin/sh
# Start-up: wall time from exec to the first windowed frame shown and read back, then exit, for
# the game against a bare SDL + OpenGL window (bench/bare-window), run side by side, alternating,
# on SDL's offscreen driver. Prints the median of each and the ratio (goal: the game within 2x).
# With REFERENCE (another rollguard binary, e.g. an older build) it is timed in the same rounds.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS] [REFERENCE]
set -eu
build=${1:-build}
runs=${2:-9}
reference=${3:-}
game="$build/rollguard"
bare="$build/bench/bare-window"
[ -x "$game" ] && [ -x "$bare" ] || { echo "build the rollguard and bare-window targets in $build first" >&2; exit 2; }
unset DISPLAY WAYLAND_DISPLAY || true
export MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'frames 1\n' >"$work/script"
printf '[leaderboard]\nbase_url = "http://127.0.0.1:9/lb/"\n' >"$work/settings.toml"

ms() { # command... -> wall milliseconds
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
game_run() {
    printf '{"NoEsLaPrimeraPartida":1}' >"$work/prefs.json"
    ms "$1" --seed 1 --mode menu --settings "$work/settings.toml" --prefs "$work/prefs.json" \
        --script "$work/script" --screenshot "$work/shot.png"
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

: >"$work/bare"; : >"$work/game"; : >"$work/ref"
i=0
while [ "$i" -lt "$runs" ]; do
    ms "$bare" >>"$work/bare"
    game_run "$game" >>"$work/game"
    [ -n "$reference" ] && game_run "$reference" >>"$work/ref"
    i=$((i + 1))
done
b=$(median <"$work/bare")
g=$(median <"$work/game")
echo "bare SDL+GL window: ${b} ms (median of $runs)"
echo "rollguard         : ${g} ms, $(awk -v g="$g" -v b="$b" 'BEGIN {printf "%.2f", g / b}')x the bare window"
if [ -n "$reference" ]; then
    r=$(median <"$work/ref")
    echo "reference         : ${r} ms, $(awk -v r="$r" -v b="$b" 'BEGIN {printf "%.2f", r / b}')x the bare window"
fi
