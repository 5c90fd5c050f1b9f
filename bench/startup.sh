#!/bin/sh
# Start-up: wall time from exec to the first windowed frame on screen (the first line the program
# prints after its first swap: the game's first dump, the bare window's notice), for the game
# against a bare SDL + OpenGL window (bench/bare-window), run side by side, alternating, on SDL's
# offscreen driver. Mesa's shader cache lives in a private folder: the first (cold) run fills it,
# as a player's first start does; the medians are of the runs after it. Goal: within 2x.
# With REFERENCE (another rollguard binary, e.g. an older build) it is timed in the same rounds.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS] [REFERENCE]
set -eu
build=${1:-build}
runs=${2:-9}
reference=${3:-}
game="$build/rollguard"
bare="$build/bench/bare-window"
[ -x "$game" ] && [ -x "$bare" ] || { echo "build the rollguard and bare-window targets in $build first" >&2; exit 2; }
unset DISPLAY WAYLAND_DISPLAY MESA_SHADER_CACHE_DISABLE || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MESA_SHADER_CACHE_DIR="$work/mesa-cache" SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
printf 'frames 1\ndump\nframes 1\n' >"$work/script"
printf '[leaderboard]\nbase_url = "http://127.0.0.1:9/lb/"\n' >"$work/settings.toml"

first_frame_ms() { # command... -> milliseconds from exec to its first line on standard output
    start=$(date +%s%N)
    end=$("$@" 2>/dev/null | { IFS= read -r _ && date +%s%N; cat >/dev/null; })
    echo $(((end - start) / 1000000))
}
game_run() {
    printf '{"NoEsLaPrimeraPartida":1}' >"$work/prefs.json"
    first_frame_ms "$1" --seed 1 --mode menu --settings "$work/settings.toml" --prefs "$work/prefs.json" \
        --script "$work/script" --screenshot "$work/shot.png"
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

echo "cold (empty shader cache): bare $(first_frame_ms "$bare") ms, rollguard $(game_run "$game") ms"
: >"$work/bare"; : >"$work/game"; : >"$work/ref"
i=0
while [ "$i" -lt "$runs" ]; do
    first_frame_ms "$bare" >>"$work/bare"
    game_run "$game" >>"$work/game"
    [ -n "$reference" ] && game_run "$reference" >>"$work/ref"
    i=$((i + 1))
done
b=$(median <"$work/bare")
g=$(median <"$work/game")
echo "bare SDL+GL window: ${b} ms to the first frame (median of $runs)"
echo "rollguard         : ${g} ms, $(awk -v g="$g" -v b="$b" 'BEGIN {printf "%.2f", g / b}')x the bare window"
if [ -n "$reference" ]; then
    r=$(median <"$work/ref")
    echo "reference         : ${r} ms, $(awk -v r="$r" -v b="$b" 'BEGIN {printf "%.2f", r / b}')x the bare window"
fi
