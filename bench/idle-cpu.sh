#!/bin/sh
# CPU use of the windowed game idling in the main menu on SDL's offscreen driver, where the swap
# does not wait for a display: CPU seconds over wall seconds, in percent of one core. With
# REFERENCE (another rollguard binary) both are measured side by side in the same run.
# Usage: bench/idle-cpu.sh [BUILD_DIR] [SECONDS] [REFERENCE]
set -eu
build=${1:-build}
seconds=${2:-10}
reference=${3:-}
. "$(dirname "$0")/offscreen-game.sh"
ticks=$(getconf CLK_TCK)

cpu_percent() { # binary -> percent of one core over the idle window (after a 2 s warm-up)
    printf '{"NoEsLaPrimeraPartida":1}' >"$work/prefs.json"
    "$1" --seed 1 --mode menu --settings "$work/settings.toml" --prefs "$work/prefs.json" >/dev/null 2>&1 &
    pid=$!
    sleep 2
    t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep "$seconds"
    t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$t0" -v b="$t1" -v hz="$ticks" -v s="$seconds" 'BEGIN {printf "%.0f", 100 * (b - a) / hz / s}'
}
echo "rollguard: $(cpu_percent "$game") % CPU idling in the menu for $seconds s"
[ -n "$reference" ] && echo "reference: $(cpu_percent "$reference") % CPU idling in the menu for $seconds s"
exit 0
