#!/usr/bin/env bash
# The options window in the real client on a virtual X screen (Xvfb), driven with xdotool: the
# main page's options button opens it; the gamma slider is dragged to its bright end; the list
# is scrolled to its end and the Options key is rebound to K (the window compared with a stored
# screenshot); the close button hides it, which writes "GammaCorrection" and the player's
# controls. Started again, the client keeps both: a new game is started, F10 (the Options key
# before) opens nothing, K opens the window, and closing it leaves "GammaCorrection" as it was.
#   OptionsAndKeys.sh <Brask> <data folder> <stored image folder>
# Pictures and tools as in StartMenu.sh (E2E_UPDATE_SCREENSHOTS=1 stores the image got).
set -euo pipefail
client=$1 data=$2 stored=$3
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 1
open_client_screen options Xvfb xdotool xwd convert compare

setting() { grep -i "^$1 *=" cfg/game.cfg | tail -n1 | sed 's/^[^=]*= *//'; }
# The options window (900 x 600) sits in the middle of the screen; its list starts at (59, 75).
window_x=$(((width - 900) / 2)) window_y=$(((height - 600) / 2))
list_x=$((window_x + 59)) list_y=$((window_y + 75))
close_options() {
  go_to $((window_x + 850)) $((window_y + 39))
  click
}
# The window's title bar with its close button, as the stored image shows it.
title_part=900x70+$window_x+$window_y
# The window writes the settings and the controls as it closes, a frame or more after the
# click: waits (up to ten seconds, times the build's time factor) for the controls' file.
wait_for_controls() {
  for _ in $(seq "$(time_limit 100)"); do
    [ -f cfg/controls_user.cfg ] && break
    sleep 0.1
  done
}
failed=0

# First run: the options from the main page.
start_client
go_to $((width / 2 - 497 + 798)) $((height - 160 + 135))
click
# The gamma knob starts in the middle of its slider (list row 49, slider from x 477, 200 wide).
go_to $((list_x + 477 + 100)) $((list_y + 51 + 10))
xdotool mousedown 1
sleep 0.3
step 250 0
step 250 0
xdotool mouseup 1
sleep 0.5
# The list's end shows the last key rows; the Options row is 175 pixels above the content's end.
go_to $((list_x + 300)) $((list_y + 250))
xdotool click --repeat 60 --delay 60 5
# A slow frame (the sanitizer build under load) can leave wheel turns unread: a few more after
# a pause bring the list to its end whatever was left, as a player turns the wheel on.
sleep 0.5
xdotool click --repeat 10 --delay 60 5
sleep 0.5
go_to $((list_x + 447 + 50)) $((list_y + 499 - 175 + 12))
click
press k
wait_for_screen "$display" options_window_rebound
check_screen "$display" options_window_rebound
close_options
wait_for_controls
gamma=$(setting GammaCorrection)
echo "after the first run: GammaCorrection=$gamma, $(grep -i "^Options" cfg/controls_user.cfg)"
if ! awk -v g="$gamma" 'BEGIN { exit !(g > 0.9) }'; then
  echo "GammaCorrection is '$gamma' after the slider was dragged to its end"
  failed=1
fi
if ! grep -qi "^Options *= *\"K" cfg/controls_user.cfg; then
  echo "the Options key is not K in cfg/controls_user.cfg:"
  cat cfg/controls_user.cfg
  failed=1
fi
end_client

# Second run: a new game; the old key opens nothing, the new one the window.
start_client
new_game Olo
sleep 2
rm -f cfg/controls_user.cfg
press F10
sleep 0.5
close_options
if [ -f cfg/controls_user.cfg ]; then
  echo "F10 opened the options window after it was rebound"
  failed=1
fi
# K opens the window: pressed again while its title bar does not show (a slow frame missed the
# press); closing it writes the controls.
press_until_shown k "$stored/options_window_rebound.png" "$title_part" || true
close_options
wait_for_controls
if [ ! -f cfg/controls_user.cfg ]; then
  echo "K did not open the options window (closing it wrote no controls)"
  failed=1
fi
if [ "$(setting GammaCorrection)" != "$gamma" ]; then
  echo "GammaCorrection changed from '$gamma' to '$(setting GammaCorrection)' though nobody moved the slider"
  failed=1
fi
end_client
[ "$failed" = 0 ] || { cat logfile.txt; }
exit $failed
