#!/usr/bin/env bash
# The game view's quick save, quick load and screenshot keys in the real client on a virtual X
# screen (Xvfb), driven with xdotool: a new game is started in the village; the screenshot key
# (Print, as the controls file binds it) writes screenshots/Brask_scrshot0.bmp, which must be a
# picture of the screen as xwd sees it; right Alt + S writes the quick savegame; the hero walks
# away; right Alt + L loads the quick savegame, which puts the hero back where it was saved.
#   QuickSaveAndScreenshot.sh <Brask> <data folder>
# E2E_SCREENSHOT_FUZZ (default 8%) and E2E_SCREENSHOT_TOLERANCE (percent of the pixels, default
# 2) as in ScreenshotVillage.sh; the hero's idle pose moves between the two pictures.
set -euo pipefail
client=$1 data=$2
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 2
open_client_screen quicksave Xvfb xdotool xwd convert compare identify
failed=0

# The hero's position of the n-th line of the log that tells of the village loaded (a new
# level or a savegame of it).
hero_pos() { grep "village.cfg loaded with hero at pos" logfile.txt | sed -n "$1p" | sed 's/.*at pos *//; s/(Time.*//'; }

start_client
new_game Olo
sleep 3

# The screenshot key: the picture file and the screen, taken as near in time as may be.
press Print
for _ in $(seq "$(time_limit 500)"); do
  [ -f screenshots/Brask_scrshot0.bmp ] && break
  sleep 0.01
done
xwd -root -silent -display "$display" >shot.xwd
if [ ! -f screenshots/Brask_scrshot0.bmp ]; then
  echo "the screenshot key wrote no screenshots/Brask_scrshot0.bmp:"
  ls -R screenshots 2>/dev/null || true
  failed=1
else
  sleep 0.5
  size=$(identify -format "%wx%h" screenshots/Brask_scrshot0.bmp 2>&1 || true)
  if [ "$size" != "${width}x${height}" ]; then
    echo "screenshots/Brask_scrshot0.bmp is no ${width}x${height} picture: $size"
    failed=1
  else
    convert xwd:shot.xwd png:screen.png
    convert screenshots/Brask_scrshot0.bmp png:key.png
    different=$(differing_pixels screen.png key.png diff.png)
    allowed=$((width * height * tolerance / 100))
    echo "the screenshot differs from the screen in $different pixels (at most $allowed allowed)"
    if ! within "$different" "$allowed"; then
      cp screen.png "$out/quicksave_screen.got.png" 2>/dev/null || true
      cp key.png "$out/quicksave_screenshot.got.png" 2>/dev/null || true
      failed=1
    fi
  fi
fi

# Quick save, a walk, quick load.
saved=$(hero_pos 1)
chord Alt_R s
wait_for_log "Save game"
for _ in $(seq "$(time_limit 100)"); do
  grep -q "quick.game.sv saved" logfile.txt && break
  sleep 0.1
done
if ! grep -q "quick.game.sv saved" logfile.txt; then
  echo "right Alt + S wrote no quick savegame"
  failed=1
fi
go_to 850 200
click
sleep 3
chord Alt_R l
for _ in $(seq "$(time_limit 300)"); do
  [ -n "$(hero_pos 2)" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
loaded=$(hero_pos 2)
echo "saved at: $saved; loaded at: $loaded"
if [ -z "$loaded" ]; then
  echo "right Alt + L loaded no game"
  failed=1
elif [ "$loaded" != "$saved" ]; then
  echo "the quick load put the hero at $loaded, not where it was saved ($saved)"
  failed=1
fi
no_warnings
end_client
[ "$failed" = 0 ] || cat logfile.txt
exit $failed
