#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed game from another folder:
# a headless script with a dump that finds the music, a windowed screenshot, the desktop entry,
# the AppStream metainfo, the icons, the man pages, the documents and the launcher's --help and
# --version (answered with nothing started or written).
#   install_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(readlink -f "$1")
source=$(readlink -f "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
fail() { echo "install-check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
# The copy in a folder of its own, away from both the sources and the build tree.
mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"

app=org.rollguard.Rollguard
for f in bin/rollguard bin/rollguard-headless bin/rollguard-play bin/rollguard-leaderboard share/rollguard/icon.png \
         share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
         share/icons/hicolor/scalable/apps/$app.svg share/icons/hicolor/48x48/apps/$app.png \
         share/icons/hicolor/256x256/apps/$app.png share/man/man6/rollguard.6.gz share/man/man6/rollguard-play.6.gz \
         share/man/man6/rollguard-headless.6.gz share/man/man1/rollguard-leaderboard.1.gz share/rollguard/music/track1.mid share/doc/rollguard/copyright \
         share/doc/rollguard-leaderboard/operations.md lib/systemd/system/rollguard-leaderboard.service \
         etc/default/rollguard-leaderboard share/doc/rollguard-leaderboard/examples/nginx-rollguard-leaderboard.conf; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
cmp -s "$source/docs/examples/nginx-rollguard-leaderboard.conf" \
    "$prefix/share/doc/rollguard-leaderboard/examples/nginx-rollguard-leaderboard.conf" ||
  fail "the installed nginx example is not the one the tests run"
# No path into the sources' assets is built into the installed program.
if objcopy -O binary --only-section=.rodata "$prefix/bin/rollguard" "$scratch/rodata" 2>/dev/null; then
  ! grep -qF "$source/assets" "$scratch/rodata" || fail "the installed game holds the source path $source/assets"
fi

printf 'frames 30\ndump\n' >script.txt
dump=$("$prefix/bin/rollguard" --headless --seed 1 --mode joc --prefs prefs.json --script script.txt 2>err.txt) ||
  { cat err.txt >&2; fail "the installed game failed headless"; }
echo "$dump" | grep -q '"estat":"Jugant"' || fail "no game in the dump: $dump"
echo "$dump" | grep -qE '"track":"track[0-9]+\.mid"' || fail "no music found: $dump"
! grep -q "No music tracks" err.txt || fail "the installed game found no music"
# The headless-only program finds the same data and plays the same game.
lean=$("$prefix/bin/rollguard-headless" --seed 1 --mode joc --prefs prefs.json --script script.txt 2>err.txt) ||
  { cat err.txt >&2; fail "the installed headless-only program failed"; }
[ "$lean" = "$dump" ] || fail "the headless-only program's dump is not the game's: $lean"

SDL_VIDEODRIVER=offscreen "$prefix/bin/rollguard" --seed 1 --mode joc --prefs prefs.json --script script.txt \
  --screenshot shot.png >/dev/null 2>err.txt || { cat err.txt >&2; fail "the installed game failed windowed"; }
[ "$(head -c 8 shot.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG screenshot"

desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop entry not valid"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >/dev/null ||
  fail "metainfo not valid: $(appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml")"
grep -q '^Exec=rollguard-play$' "$prefix/share/applications/$app.desktop" || fail "desktop entry does not start the launcher"
zcat "$prefix/share/man/man6/rollguard.6.gz" | grep -q 'window\\-size' || fail "the man page lacks the options"
zcat "$prefix/share/man/man6/rollguard-play.6.gz" | grep -q 'local Top 100' || fail "the launcher's man page says nothing"

# The launcher answers --help and --version before it starts or writes anything.
for option in --help --version; do
  fresh="$scratch/fresh$option"
  mkdir "$fresh"
  out=$(HOME="$fresh" XDG_DATA_HOME= XDG_STATE_HOME= XDG_CONFIG_HOME= "$prefix/bin/rollguard-play" $option) ||
    fail "rollguard-play $option failed"
  [ -z "$(ls -A "$fresh")" ] || fail "rollguard-play $option wrote $(cd "$fresh" && find . -mindepth 1 | head -n3)"
  case $option in
    --help) [[ $out == *"Usage: rollguard-play"* ]] || fail "rollguard-play --help printed: $out" ;;
    --version) [[ $out == "rollguard-play "[0-9]* ]] || fail "rollguard-play --version printed: $out" ;;
  esac
done
# A second launcher, whose service cannot have the board another one holds, tells its game so
# (a stand-in game that writes down its command line).
mkdir -p "$XDG_DATA_HOME/rollguard"
"$prefix/bin/rollguard-leaderboard" --listen 127.0.0.1:0 --db "$XDG_DATA_HOME/rollguard/leaderboard.sqlite3" \
  >"$scratch/holder.out" 2>&1 &
holder=$!
for _ in $(seq 600); do grep -q listening "$scratch/holder.out" && break; kill -0 $holder || break; sleep 0.1; done
grep -q listening "$scratch/holder.out" || fail "the first service did not start: $(cat "$scratch/holder.out")"
printf '#!/bin/sh\necho "$@" >"%s"\n' "$scratch/game-args" >"$scratch/fake-game"
chmod +x "$scratch/fake-game"
ROLLGUARD_GAME="$scratch/fake-game" "$prefix/bin/rollguard-play" --lang ca 2>/dev/null ||
  fail "rollguard-play failed beside a running service"
kill $holder && wait $holder || true
[ "$(cat "$scratch/game-args")" = "--local-service-error busy --lang ca" ] ||
  fail "the launcher told its game: $(cat "$scratch/game-args")"

echo "install-check: installed into $prefix and played from $PWD: all present and valid"
