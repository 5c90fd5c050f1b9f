#!/bin/sh
# Memory of the windowed game on SDL's offscreen driver (Mesa's software renderer): the peak
# resident size after a short and after a long scripted run of the main menu. Flat means the
# long run peaks where the short one does. With REFERENCE (another rollguard binary) both are
# measured side by side in the same run.
# Usage: bench/window-memory.sh [BUILD_DIR] [SHORT_FRAMES] [LONG_FRAMES] [REFERENCE]
set -eu
build=${1:-build}
short=${2:-300}
long=${3:-2400}
reference=${4:-}
. "$(dirname "$0")/offscreen-game.sh"

peak_mb() { # binary frames -> peak RSS in MB
    printf 'frames %s\n' "$2" >"$work/script"
    printf '{"NoEsLaPrimeraPartida":1}' >"$work/prefs.json"
    /usr/bin/time -f %M -o "$work/rss" "$1" --seed 1 --mode menu --settings "$work/settings.toml" \
        --prefs "$work/prefs.json" --script "$work/script" --screenshot "$work/shot.png" >/dev/null 2>&1 || true
    awk '{printf "%.0f", $1 / 1024}' "$work/rss"
}
report() { # label binary
    a=$(peak_mb "$2" "$short")
    b=$(peak_mb "$2" "$long")
    echo "$1: peak RSS ${a} MB after $short frames, ${b} MB after $long frames ($(awk -v a="$a" -v b="$b" -v n=$((long - short)) 'BEGIN {printf "%+.3f", (b - a) / n}') MB per frame)"
}
report "rollguard" "$game"
[ -n "$reference" ] && report "reference" "$reference"
exit 0
