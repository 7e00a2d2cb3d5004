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
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 1
open_client_screen intro Xvfb xdotool xwd convert compare

# The log's lines are waited for (wait_for_log) as they stand anywhere in a line, as text.
log_lines() { grep -c -F -- "$1" logfile.txt; }
failed=0
test_frame_rate
"$client" >stdout.txt 2>&1 &
pid=$!
wait_for_log "PlayVideo: sequences\\Seq1_Intro.wmv at pos:0.0"
# The picture stands still from one to three seconds of the video, under its subtitle (from
# half a second to three and a half); the video starts a fifth of a second after the log line
# at the soonest, later on a busy machine, where its pictures also come later than their time.
# The picture that matched is the one compared: a second shot, under load, can come after the
# still part, when the picture fades.
wait_for_screen "$display" intro_subtitle
if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ]; then
  check_screen "$display" intro_subtitle
else
  stored_image_matches "$run/got.png" "$stored/intro_subtitle.png" intro_subtitle \
    $((width * height * tolerance / 100)) || failed=1
fi
# Escape skips the rest of the intro; the start menu follows.
press Escape
wait_for_log "Inputs created"
stored=$menu_stored wait_for_screen "$display" start_menu_main
stored=$menu_stored check_screen "$display" start_menu_main
no_warnings
end_client
exit $failed
