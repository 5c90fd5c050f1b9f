#!/bin/sh
# Frames per second of the windowed game drawn offscreen on Mesa's software renderer, pinned to
# two cores: a busy board with the HUD (drawing only, and the whole game frame) against an empty
# frame (clear and read-back only), at 540 x 960 and 1080 x 1920.
# Usage: bench/render-fps.sh [BUILD_DIR]   (a Release build is best: cmake -DCMAKE_BUILD_TYPE=Release)
set -eu
build=${1:-build}
bench="$build/bench/rollguard_bench"
[ -x "$bench" ] || { echo "no $bench: build the rollguard_bench target first" >&2; exit 2; }
unset DISPLAY WAYLAND_DISPLAY || true
export MESA_SHADER_CACHE_DISABLE=true
exec taskset -c 0,1 "$bench" --benchmark_filter='BM_Render' --benchmark_min_time=2 \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_counters_tabular=true
