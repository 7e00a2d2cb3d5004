#!/usr/bin/env bash
# The start menu in the real client, in a real window on a virtual X screen (Xvfb), driven
# with xdotool as a player drives it: the client starts without a test character and shows
# the main page in front of the menu level (compared with a stored screenshot); single player
# leads to the creation page, a typed name and Return create the character, whose game starts
# in the village; the client is ended. Started again, it lists the character on the selection
# page (compared with a second stored screenshot).
#   StartMenu.sh <Brask> <data folder> <stored image folder>
# The screen is as large as the client's window (1024 x 768), so the screen is the window.
#
# The pictures: pixels whose colours differ by more than E2E_SCREENSHOT_FUZZ (default 8%) count
# as different; more than E2E_SCREENSHOT_TOLERANCE of them (default 1% of the pixels) fail the
# test. A failing run writes the image it got and the difference into the working folder:
# <name>.got.png and <name>.diff.png. E2E_UPDATE_SCREENSHOTS=1 stores the images got:
#   E2E_UPDATE_SCREENSHOTS=1 ctest --test-dir build -R e2e.ClientCreatesACharacterInTheStartMenu
#
# Without Xvfb, xdotool, xwd or ImageMagick the test is skipped (status 77).
set -euo pipefail
client=$1 data=$2 stored=$3
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 1
# The main page's single player button, in the middle of the bottom page's first line.
to_single_player() {
  go_to 512 $((height - 107))
}

open_client_screen menu Xvfb xdotool xwd convert compare

failed=0
# First run: the main page, then a new character.
start_client
check_screen "$display" start_menu_main
to_single_player
click
xdotool type --delay 150 "Tess"
sleep 0.5
press Return
wait_for_log "Level village.cfg loaded with hero at pos"
end_client
folders=$(ls -d save/Tess_* 2>/dev/null || true)
if [ -z "$folders" ] || [ ! -f "$(echo "$folders" | head -n1)/player.sv" ]; then
  echo "no character folder save/Tess_*/player.sv was made"
  ls -R save 2>/dev/null || true
  exit 1
fi

# Second run: the character is listed on the selection page.
start_client
to_single_player
click
check_screen "$display" start_menu_selection
end_client
exit $failed
