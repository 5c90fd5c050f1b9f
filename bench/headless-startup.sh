#!/bin/sh
# Start-up of a headless run that only dumps (what every replay the service verifies pays before
# its first frame), in CPU milliseconds (perf stat's task clock, the mean of RUNS runs, pinned to
# one core), against /bin/true and the game's own first frame (the scene's build and its first
# frame, BM_SceneLoad of the core benchmarks, when the build has them). With a REFERENCE build
# folder the reference's rollguard is timed in the same rounds.
# Goal: the dump-only run within 2x /bin/true plus the scene's build and first frame.
# Usage: bench/headless-startup.sh [BUILD_DIR] [RUNS] [REFERENCE_BUILD_DIR]
set -eu
build=${1:-build}
runs=${2:-20}
reference=${3:-}
command -v perf >/dev/null || { echo "perf is missing (Debian package linux-perf)" >&2; exit 2; }
[ -x "$build/rollguard" ] || { echo "no $build/rollguard" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
printf '[leaderboard]\nbase_url = "http://127.0.0.1:9/lb/"\n' >"$work/settings.toml"
echo '{"NoEsLaPrimeraPartida":1}' >"$work/prefs.json"
echo dump >"$work/dump"
cpu_ms() {  # command... -> mean task-clock milliseconds over the runs
    taskset -c 0 perf stat -r "$runs" -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ { printf "%.2f", $1 }'
}
game() {  # game BINARY: a headless run of the menu scene that dumps once
    cpu_ms "$1" --headless --lang en --settings "$work/settings.toml" --prefs "$work/prefs.json" --seed 1 \
        --mode menu --script "$work/dump"
}
echo "/bin/true:          $(cpu_ms /bin/true) ms CPU"
echo "dump-only headless: $(game "$build/rollguard") ms CPU"
[ -n "$reference" ] && echo "reference:          $(game "$reference/rollguard") ms CPU"
if [ -x "$build/bench/rollguard_bench" ]; then
    scene=$(taskset -c 0 "$build/bench/rollguard_bench" --benchmark_filter='^BM_SceneLoad$' 2>/dev/null |
        awk '/^BM_SceneLoad/ { printf "%.2f", $2 / 1000 }')
    echo "scene build and first frame: $scene ms"
fi
echo "shared objects loaded: $(ldd "$build/rollguard" | wc -l)"
