#!/usr/bin/env bash
# The intro video in the real client, in a real window on a virtual X screen (Xvfb): the
# client starts without a test character and plays the demo's intro before the start menu;
# while its picture stands still under the subtitle it is compared with a stored screenshot;
# Escape skips the rest, and the start menu's main page follows (compared with the start
# menu's stored screenshot). The client is ended.
#   IntroVideo.sh <Brask> <data folder> <stored image folder> <start menu image folder>
# The screen is as large as the client's window (1024 x 768), so the screen is the window.
#
# The pictures compare as in StartMenu.sh (E2E_SCREENSHOT_FUZZ, E2E_SCREENSHOT_TOLERANCE,
# E2E_UPDATE_SCREENSHOTS=1 stores the images got). Without Xvfb, xdotool, xwd or ImageMagick
# the test is skipped (status 77).
set -euo pipefail
client=$1 data=$2 stored=$3 menu_stored=$4
fuzz=${E2E_SCREENSHOT_FUZZ:-8%}
tolerance=${E2E_SCREENSHOT_TOLERANCE:-1}
width=1024 height=768
source "$(dirname "$0")/MenuPointer.sh"
source "$(dirname "$0")/ScreenCheck.sh"
source "$(dirname "$0")/Xvfb.sh"

require_tools Xvfb xdotool xwd convert compare

out=$PWD
open_screen_run intro

# Waits (at most two minutes) until the log has a line beginning with the text.
wait_for_log() {
  local deadline=$((SECONDS + $(time_limit 120)))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ -f logfile.txt ] && grep -q -F -- "$1" logfile.txt; then return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  echo "the client did not log '$1'"
  cat logfile.txt stdout.txt 2>/dev/null || true
  exit 1
}
failed=0
"$client" >stdout.txt 2>&1 &
pid=$!
wait_for_log "PlayVideo: sequences\\Seq1_Intro.wmv at pos:0.0"
# The picture stands still from one to three seconds of the video, under its subtitle (from
# half a second to three and a half); the video starts a fifth of a second after the log line
# at the soonest, later on a busy machine, where its pictures also come later than their time.
wait_for_screen "$display" intro_subtitle
check_screen "$display" intro_subtitle
# Escape skips the rest of the intro; the start menu follows.
press Escape
wait_for_log "Inputs created"
stored=$menu_stored wait_for_screen "$display" start_menu_main
stored=$menu_stored check_screen "$display" start_menu_main
if grep -q "^Warning" logfile.txt; then
  echo "the run logged a warning:"; grep "^Warning" logfile.txt
  failed=1
fi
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
exit $failed
