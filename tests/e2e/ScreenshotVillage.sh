#!/usr/bin/env bash
# Runs the real game client in a real window on a virtual X screen (Xvfb) with the demo's
# test character, takes a screenshot of the screen once the village has loaded and compares
# it with a stored image; further pairs of a log line and a stored image take a screenshot
# three seconds after each of those lines (a level the config's scripts go to, in order).
#   ScreenshotVillage.sh <Brask> <data folder> <config folder> <stored image> [<log line> <stored image>]...
# The config folder is copied over the data (its cfg/game.cfg starts the test character).
# The screen is as large as the client's window (1024 x 640), so the screen is the window.
#
# The picture: pixels whose colours differ by more than E2E_SCREENSHOT_FUZZ (default 8%) count
# as different; more than E2E_SCREENSHOT_TOLERANCE of them (default 1% of the pixels) fail the
# test. A failing run writes the image it got and the difference beside the stored image's
# name in the working folder: <name>.got.png and <name>.diff.png.
#
# To store a new picture (after the floor, walls or lighting change what the village looks
# like), run the test with E2E_UPDATE_SCREENSHOTS=1:
#   E2E_UPDATE_SCREENSHOTS=1 ctest --test-dir build -R e2e.ClientShowsTheVillage
# which writes the image it got over the stored one.
#
# E2E_SHOT_DELAYS (seconds, one a shot, in order) changes the wait after each log line (3 s
# each by default); E2E_SHOT_CROPS (ImageMagick geometries WxH+X+Y, one a shot, "-" for the
# whole screen) compares and stores only that part of a shot, and its tolerance is then
# counted of the part's pixels; E2E_SHOT_TOLERANCES (percents, one a shot) gives each shot a
# tolerance of its own; E2E_SHOT_BRIGHT (pixel counts, one a shot, "-" for none) asks for at
# least that many pixels of the shot (or its part) brighter than 60% grey, for a shot of
# something bright whose place varies (particles).
#
# Without Xvfb, xwd or ImageMagick the test is skipped (status 77).
set -euo pipefail
client=$1 data=$2 config=$3 stored=$4
shift 4
fuzz=${E2E_SCREENSHOT_FUZZ:-8%}
tolerance=${E2E_SCREENSHOT_TOLERANCE:-1}
# The moments of the shots: a log line each (at the start of the log's line), and the image.
shots=("Level village.cfg loaded with hero at pos" "$stored" "$@")
width=1024 height=640
read -r -a delays <<<"${E2E_SHOT_DELAYS:-}"
read -r -a crops <<<"${E2E_SHOT_CROPS:-}"
read -r -a tolerances <<<"${E2E_SHOT_TOLERANCES:-}"
read -r -a brights <<<"${E2E_SHOT_BRIGHT:-}"
source "$(dirname "$0")/Xvfb.sh"

require_tools Xvfb xwd convert compare

out=$PWD
run=$(mktemp -d /tmp/brask-shot-XXXXXX)
xvfb_pids="" pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  for x in $xvfb_pids; do kill "$x" 2>/dev/null || true; done
  rm -rf "$run"
}
trap cleanup EXIT
cp -r "$data"/. "$run"/
rm -rf "$run/CMakeFiles" "$run/cmake_install.cmake" "$run/logfile.txt"
cp -r "$config"/. "$run"/
cd "$run"

start_xvfb screen

export DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$client" >stdout.txt 2>&1 &
pid=$!

count=0
for (( i = 0; i < ${#shots[@]}; i += 2 )); do
  line=${shots[i]}
  wait_for_log "$line"
  # The level fades in over three quarters of a second; a few frames more settle the picture.
  sleep "${delays[count]:-3}"
  xwd -root -silent -display "$display" >shot.xwd
  crop=${crops[count]:--}
  if [ "$crop" != - ]; then
    convert xwd:shot.xwd -crop "$crop" +repage png:got$count.png
  else
    convert xwd:shot.xwd png:got$count.png
  fi
  count=$((count + 1))
done
kill -TERM "$pid"
for _ in $(seq "$(time_limit 600)"); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the client did not end after SIGTERM"
  exit 1
fi
wait "$pid" || { echo "the client ended with status $?"; cat stdout.txt; exit 1; }
pid=""

status=0
for (( i = 1, n = 0; i < ${#shots[@]}; i += 2, n++ )); do
  stored=${shots[i]}
  name=$(basename "$stored" .png)
  got=got$n.png
  if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ]; then
    cp "$got" "$stored"
    echo "stored $stored"
    continue
  fi
  if [ ! -f "$stored" ]; then
    cp "$got" "$out/$name.got.png"
    echo "no stored image $stored; the image got is $out/$name.got.png (E2E_UPDATE_SCREENSHOTS=1 stores it)"
    status=1
    continue
  fi
  # compare prints the number of differing pixels on stderr; its status is 1 when any differ.
  different=$(compare -metric AE -fuzz "$fuzz" "$stored" "$got" diff.png 2>&1 >/dev/null || true)
  different=${different%% *}
  if ! [[ "$different" =~ ^[0-9.e+]+$ ]]; then
    echo "$name: the images cannot be compared: $different"
    cp "$got" "$out/$name.got.png"
    status=1
    continue
  fi
  pixels=$(( width * height ))
  [ "${crops[n]:--}" != - ] && pixels=$(identify -format '%[fx:w*h]' "$got")
  allowed=$(( pixels * ${tolerances[n]:-$tolerance} / 100 ))
  if awk -v d="$different" -v a="$allowed" 'BEGIN { exit !(d > a) }'; then
    cp "$got" "$out/$name.got.png"
    cp diff.png "$out/$name.diff.png"
    echo "$name: $different pixels differ (at most $allowed allowed); the image got is $out/$name.got.png, the" \
         "difference $out/$name.diff.png"
    status=1
    continue
  fi
  echo "$name: $different pixels differ (at most $allowed allowed)"
  least=${brights[n]:--}
  if [ "$least" != - ]; then
    bright=$(convert "$got" -colorspace gray -threshold 60% -format '%[fx:round(mean*w*h)]' info:)
    if [ "$bright" -lt "$least" ]; then
      cp "$got" "$out/$name.got.png"
      echo "$name: $bright pixels brighter than 60% grey (at least $least wanted); the image got is $out/$name.got.png"
      status=1
      continue
    fi
    echo "$name: $bright pixels brighter than 60% grey (at least $least wanted)"
  fi
done
exit $status
