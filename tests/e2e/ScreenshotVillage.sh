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
# The moments of the shots: a log line each (at the start of the log's line), and the image.
shots=("Level village.cfg loaded with hero at pos" "$stored" "$@")
width=1024 height=640
read -r -a delays <<<"${E2E_SHOT_DELAYS:-}"
read -r -a crops <<<"${E2E_SHOT_CROPS:-}"
read -r -a tolerances <<<"${E2E_SHOT_TOLERANCES:-}"
read -r -a brights <<<"${E2E_SHOT_BRIGHT:-}"
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 1
open_client_screen shot Xvfb xwd convert compare
cp -r "$config"/. "$run"/
test_frame_rate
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
end_client

status=0
for (( i = 1, n = 0; i < ${#shots[@]}; i += 2, n++ )); do
  stored=${shots[i]}
  name=$(basename "$stored" .png)
  got=got$n.png
  pixels=$(( width * height ))
  [ "${crops[n]:--}" != - ] && pixels=$(identify -format '%[fx:w*h]' "$got")
  stored_image_matches "$got" "$stored" "$name" $(( pixels * ${tolerances[n]:-$tolerance} / 100 )) ||
    { status=1; continue; }
  [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ] && continue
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
