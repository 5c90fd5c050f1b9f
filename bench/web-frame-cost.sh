#!/bin/sh
# Cost of a simulated frame in the browser build's node driver against the native build, the same
# headless scripts run side by side, alternating. Each script is timed once with FRAMES frames and
# once with one frame; the difference over FRAMES - 1 is the cost of a frame without start-up.
# Both drivers must print byte-identical dumps. Goal: node within 2x of native Release.
# Usage: bench/web-frame-cost.sh [NATIVE_BUILD] [WEB_BUILD] [RUNS] [FRAMES]
set -eu
native=${1:-build-rel}/rollguard
node_driver=${2:-build-web}/rollguard.js
runs=${3:-3}
frames=${4:-20000}
[ -x "$native" ] && [ -f "$node_driver" ] || { echo "build $native and $node_driver first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[leaderboard]\nbase_url = "http://127.0.0.1:9/lb/"\n' >"$work/settings.toml"

# The menu's demonstration board, and a game kept busy for as long as it runs: the ball put back
# in the middle every second (so the game never ends), a cube dropped each time, the rain of
# cubes and a triple ball now and then.
printf 'frames %s\ndump\n' "$frames" >"$work/menu-long"
printf 'frames 1\ndump\n' >"$work/menu-short"
game_script() { # seconds
    printf 'frames 1\npickup PlujaCubs 1 1\nframes 2\n'
    i=1
    while [ "$i" -le "$1" ]; do
        printf 'ball 0 0 2 1\n'
        [ $((i % 10)) = 1 ] && printf 'pickup Triplicar 0.5 0.25\n'
        printf 'tap-cell %d %d\nframes 58\n' $((i % 10)) $((i * 3 % 10))
        i=$((i + 1))
    done
    printf 'dump\n'
}
game_script $((frames / 60)) >"$work/game-long"
game_script 1 >"$work/game-short"

elapsed_ms() { # out-file, command... -> wall milliseconds
    out=$1
    shift
    start=$(date +%s%N)
    "$@" >"$out" 2>/dev/null
    echo $((($(date +%s%N) - start) / 1000000))
}
run() { # driver-kind mode script out
    if [ "$1" = native ]; then
        elapsed_ms "$4" "$native" --headless --seed 5 --mode "$2" --settings "$work/settings.toml" --script "$3"
    else
        elapsed_ms "$4" node --no-experimental-fetch "$node_driver" --headless --seed 5 --mode "$2" \
            --settings "$work/settings.toml" --script "$3"
    fi
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

for mode in menu joc; do
    name=$([ "$mode" = menu ] && echo menu || echo game)
    for kind in native node; do : >"$work/$kind-$name"; done
    i=0
    while [ "$i" -lt "$runs" ]; do
        for kind in native node; do
            long=$(run "$kind" "$mode" "$work/$name-long" "$work/$kind-$name.out")
            short=$(run "$kind" "$mode" "$work/$name-short" /dev/null)
            echo $((long - short)) >>"$work/$kind-$name"
        done
        i=$((i + 1))
    done
    cmp -s "$work/native-$name.out" "$work/node-$name.out" || { echo "$name: the dumps differ" >&2; exit 1; }
    n=$(median <"$work/native-$name")
    w=$(median <"$work/node-$name")
    counted=$([ "$mode" = menu ] && echo $((frames - 1)) || echo $((frames / 60 * 60 - 60)))
    awk -v name="$name" -v n="$n" -v w="$w" -v f="$counted" 'BEGIN {
        printf "%s (%d frames, dumps identical): native %.1f us/frame, node %.1f us/frame, %.2fx\n",
            name, f, 1000 * n / f, 1000 * w / f, w / n }'
done
