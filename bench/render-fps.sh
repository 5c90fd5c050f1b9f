#!/bin/sh
# Frames per second of the windowed game drawn offscreen on Mesa's software renderer, pinned to
# two cores: a busy board with the HUD (drawing only, and the whole game frame) against an empty
# frame (clear and read-back only), at 540 x 960 and 1080 x 1920.
#
# With a reference build (e.g. the main branch built in another folder) the two builds run
# alternately ROUNDS times on the same two cores, and the report gives, per build, the median
# milliseconds of each benchmark and the busy frames' share of the empty frame's rate
# (empty ms / busy ms: 0.45 means a busy frame draws at 45 % of an empty frame's rate), with the
# machine's load before and after.
# Usage: bench/render-fps.sh [BUILD_DIR] [REFERENCE_BUILD_DIR]   (Release builds are best:
#        cmake -DCMAKE_BUILD_TYPE=Release)   env ROUNDS (default 5), SIZE (default 540/960 with a
#        reference), CORES (default 0,1)
set -eu
build=${1:-build}
reference=${2:-}
cores=${CORES:-0,1}
bench="$build/bench/rollguard_bench"
[ -x "$bench" ] || { echo "no $bench: build the rollguard_bench target first" >&2; exit 2; }
unset DISPLAY WAYLAND_DISPLAY || true
export MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
if [ -z "$reference" ]; then
    exec taskset -c "$cores" "$bench" --benchmark_filter='BM_Render' --benchmark_min_time=2 \
        --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_counters_tabular=true
fi
[ -x "$reference/bench/rollguard_bench" ] || { echo "no $reference/bench/rollguard_bench" >&2; exit 2; }
rounds=${ROUNDS:-5}
size=${SIZE:-540/960}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load before: $(uptime)"
i=0
while [ "$i" -lt "$rounds" ]; do
    for side in build reference; do
        dir=$build
        [ "$side" = reference ] && dir=$reference
        taskset -c "$cores" "$dir/bench/rollguard_bench" --benchmark_filter="BM_Render.*/$size" \
            --benchmark_min_time=1 --benchmark_format=json >"$work/$side.$i.json" 2>/dev/null
    done
    i=$((i + 1))
done
echo "load after: $(uptime)"
python3 - "$work" "$rounds" "$build" "$reference" <<'EOF'
import json, statistics, sys
work, rounds, names = sys.argv[1], int(sys.argv[2]), {"build": sys.argv[3], "reference": sys.argv[4]}
for side in ("build", "reference"):
    times = {}
    for i in range(rounds):
        for b in json.load(open(f"{work}/{side}.{i}.json"))["benchmarks"]:
            times.setdefault(b["name"].split("/")[0], []).append(b["real_time"])
    med = {k: statistics.median(v) for k, v in times.items()}
    empty = med.get("BM_RenderEmptyFrame")
    print(f"{side} ({names[side]}), medians of {rounds} rounds:")
    for k, v in med.items():
        share = f"  share of the empty frame's rate {empty / v:.2f}" if empty and k != "BM_RenderEmptyFrame" else ""
        print(f"  {k:24s} {v:7.2f} ms{share}")
EOF
