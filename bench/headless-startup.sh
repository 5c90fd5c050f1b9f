#!/bin/sh
# Start-up of a headless run that only dumps (what every replay the service verifies pays before
# its first frame), in CPU milliseconds (perf stat's task clock, the mean of RUNS runs, pinned to
# one core), by the game (rollguard --headless) and by the headless-only program
# (rollguard-headless), against /bin/true, against a program that only loads what the
# headless-only program loads (Debian's shared Bullet, FreeType and the C++ runtime: the floor of a
# program built on them), and against the game's own first frame (the scene's build and its first frame,
# BM_SceneLoad of the core benchmarks, when the build has them). With a REFERENCE build folder the
# reference's programs are timed in the same rounds. Page faults are given beside the times.
# Goal: the dump-only run within 2x /bin/true plus the scene's build and first frame.
# Usage: [CORE=N] bench/headless-startup.sh [BUILD_DIR] [RUNS] [REFERENCE_BUILD_DIR]
set -eu
build=${1:-build}
runs=${2:-20}
reference=${3:-}
core=${CORE:-0}
command -v perf >/dev/null || { echo "perf is missing (Debian package linux-perf)" >&2; exit 2; }
[ -x "$build/rollguard" ] || { echo "no $build/rollguard" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
printf '[leaderboard]\nbase_url = "http://127.0.0.1:9/lb/"\n' >"$work/settings.toml"
echo '{"NoEsLaPrimeraPartida":1}' >"$work/prefs.json"
echo dump >"$work/dump"

# The floor: Bullet's three libraries, FreeType and the C++ runtime loaded, nothing done.
cat >"$work/floor.cpp" <<'CPP'
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdio>
int main(int argc, char**) {
    if (argc > 99) {
        btDefaultCollisionConfiguration configuration;
        btDiscreteDynamicsWorld world(nullptr, nullptr, nullptr, &configuration);
        FT_Library library;
        FT_Init_FreeType(&library);
    }
    std::puts("floor");
}
CPP
floor=""
if c++ -O2 $(pkg-config --cflags bullet freetype2) "$work/floor.cpp" -o "$work/floor" -Wl,--as-needed \
    $(dpkg-buildflags --get LDFLAGS 2>/dev/null) $(pkg-config --libs bullet freetype2) 2>/dev/null; then
  floor="$work/floor"
fi

measure() {  # command... -> "mean task-clock ms (page faults)" over the runs
    taskset -c "$core" perf stat -r "$runs" -x, -e task-clock,page-faults "$@" 2>&1 >/dev/null |
        awk -F, '/task-clock/ { ms = $1 } /page-faults/ { faults = $1 } END { printf "%.2f ms CPU (%d page faults)", ms, faults }'
}
game() {  # game BINARY: a headless run of the menu scene that dumps once
    measure "$1" --headless --lang en --settings "$work/settings.toml" --prefs "$work/prefs.json" --seed 1 \
        --mode menu --script "$work/dump"
}
echo "/bin/true:                       $(measure /bin/true)"
[ -n "$floor" ] && echo "floor (its libraries loaded):   $(measure "$floor")"
echo "rollguard --headless:            $(game "$build/rollguard")"
[ -x "$build/rollguard-headless" ] && echo "rollguard-headless:              $(game "$build/rollguard-headless")"
if [ -n "$reference" ]; then
    echo "reference rollguard --headless:  $(game "$reference/rollguard")"
    [ -x "$reference/rollguard-headless" ] &&
        echo "reference rollguard-headless:    $(game "$reference/rollguard-headless")"
fi
if [ -x "$build/bench/rollguard_bench" ]; then
    scene=$(taskset -c "$core" "$build/bench/rollguard_bench" --benchmark_filter='^BM_SceneLoad$' 2>/dev/null |
        awk '/^BM_SceneLoad/ { printf "%.2f", $2 / 1000 }')
    echo "scene build and first frame:     $scene ms"
fi
echo "shared objects loaded: rollguard $(ldd "$build/rollguard" | wc -l)"$(
    [ -x "$build/rollguard-headless" ] && echo ", rollguard-headless $(ldd "$build/rollguard-headless" | wc -l)")$(
    [ -n "$floor" ] && echo ", floor $(ldd "$floor" | wc -l)")
