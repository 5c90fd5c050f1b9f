# Sourced by the windowed benchmarks after they set `build`: the game of that build on SDL's
# offscreen driver, silent, with a private work folder (removed on exit) holding settings whose
# leaderboard is unreachable.
game="$build/rollguard"
[ -x "$game" ] || { echo "no $game" >&2; exit 2; }
unset DISPLAY WAYLAND_DISPLAY || true
export MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[leaderboard]\nbase_url = "http://127.0.0.1:9/lb/"\n' >"$work/settings.toml"
