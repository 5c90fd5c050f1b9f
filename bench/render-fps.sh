#!/bin/sh
# Frames per second of the windowed game drawn offscreen on Mesa's software renderer, pinned to
# two cores: a busy board with the HUD (drawing only, and the whole game frame) against an empty
# frame, at 540 x 960 and 1080 x 1920. BM_Render* read every frame back as a screenshot does;
# BM_Present* only present it, as the running game does (builds from before lack them).
#
# With a reference build (e.g. the main branch built in another folder) the two builds run
# alternately ROUNDS times on the same two cores, and the report gives, per build, the median
# milliseconds of each benchmark and the busy frames' share of the empty frame's rate, each
# against the empty frame of its own kind (empty ms / busy ms: 0.45 means a busy frame draws at
# 45 % of an empty frame's rate), with the machine's load before and after.
# INSTRUCTIONS=1 counts instructions instead: each build under callgrind, llvmpipe rasterising
# on the calling thread (LP_NUM_THREADS=0), the main thread's median over frames 5-14 of each
# benchmark at SIZE (builds whose render bench dumps each frame to callgrind).
# Usage: bench/render-fps.sh [BUILD_DIR] [REFERENCE_BUILD_DIR]   (Release builds are best:
#        cmake -DCMAKE_BUILD_TYPE=Release)   env ROUNDS (default 5), SIZE (default 540/960 with a
#        reference), CORES (default 0,1), INSTRUCTIONS
set -eu
build=${1:-build}
reference=${2:-}
cores=${CORES:-0,1}
bench="$build/bench/rollguard_bench"
[ -x "$bench" ] || { echo "no $bench: build the rollguard_bench target first" >&2; exit 2; }
unset DISPLAY WAYLAND_DISPLAY || true
export MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
if [ -n "${INSTRUCTIONS:-}" ]; then
    size=${SIZE:-540/960}
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    for dir in $build $reference; do
        for b in BM_RenderEmptyFrame BM_RenderBusyBoard BM_PresentEmptyFrame BM_PresentBusyBoard; do
            # Under callgrind a frame takes about a second: 20 s give frames 1-14 and more.
            LP_NUM_THREADS=0 taskset -c "$cores" valgrind --tool=callgrind --separate-threads=yes \
                --callgrind-out-file="$work/$(echo "$dir" | tr / _).$b" "$dir/bench/rollguard_bench" \
                --benchmark_filter="^$b/$size/" --benchmark_min_time=20 >/dev/null 2>&1 || true
        done
    done
    python3 - "$work" "$build" "$reference" <<'EOF'
import glob, os, statistics, sys
work, builds = sys.argv[1], [b for b in sys.argv[2:] if b]
for dir in builds:
    frames = {}
    for name in ("BM_RenderEmptyFrame", "BM_RenderBusyBoard", "BM_PresentEmptyFrame", "BM_PresentBusyBoard"):
        prefix = os.path.join(work, dir.replace("/", "_") + "." + name)
        # The main thread's dumps, one a frame: prefix.N-01.
        dumps = sorted(glob.glob(prefix + ".*-01"), key=lambda f: int(f[len(prefix) + 1:].split("-")[0]))
        counts = []
        for f in dumps[4:14]:
            for line in open(f, errors="replace"):
                if line.startswith(("summary:", "totals:")):
                    counts.append(int(line.split()[1]))
                    break
        if counts:
            frames[name] = statistics.median(counts)
    print(f"{dir}: instructions a frame, median of frames 5-14, main thread:")
    for name, count in frames.items():
        empty = frames.get(name.replace("BusyBoard", "EmptyFrame"))
        share = f"  share of the empty frame's rate {empty / count:.3f}" if empty and "Busy" in name else ""
        print(f"  {name:24s} {count / 1e6:7.2f} M{share}")
    if not frames:
        print("  none: this build's render bench does not dump each frame")
EOF
    exit 0
fi
if [ -z "$reference" ]; then
    exec taskset -c "$cores" "$bench" --benchmark_filter='BM_(Render|Present)' --benchmark_min_time=2 \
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
        taskset -c "$cores" "$dir/bench/rollguard_bench" --benchmark_filter="BM_(Render|Present).*/$size" \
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
    print(f"{side} ({names[side]}), medians of {rounds} rounds:")
    for k, v in med.items():
        empty = med.get("BM_PresentEmptyFrame" if k.startswith("BM_Present") else "BM_RenderEmptyFrame")
        share = f"  share of the empty frame's rate {empty / v:.2f}" if empty and "Empty" not in k else ""
        print(f"  {k:24s} {v:7.2f} ms{share}")
EOF
