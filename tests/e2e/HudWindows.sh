#!/usr/bin/env bash
# The HUD and the mini map in the real client, in a real window on a virtual X screen (Xvfb),
# driven with xdotool as a player drives it: the test character's new game in the village
# shows the HUD with the hero's health and energy and the mini map with the hero; the cursor
# resting on the health percentage shows its tooltip with the hero's figures; the map key
# (Tab) hides the mini map and a second press shows it again; a click on the HUD's active
# skill icon opens the roll-up of the learned active skills above it, a click on its entry
# puts that skill on the slot and closes the list, and the list opened again hides once the
# cursor has left it sideways. Each step is compared with a stored screenshot.
#   HudWindows.sh <Brask> <data folder> <config folder> <stored image folder>
# The screen is as large as the client's window (1024 x 640), so the screen is the window.
#
# The pictures: pixels whose colours differ by more than E2E_SCREENSHOT_FUZZ (default 8%) count
# as different; more than E2E_SCREENSHOT_TOLERANCE of them (default 1% of the pixels) fail the
# test. A failing run writes the image it got and the difference into the working folder:
# <name>.got.png and <name>.diff.png. E2E_UPDATE_SCREENSHOTS=1 stores the images got:
#   E2E_UPDATE_SCREENSHOTS=1 ctest --test-dir build -R e2e.ClientShowsTheHudAndTheMiniMap
#
# Without Xvfb, xdotool, xwd or ImageMagick the test is skipped (status 77).
set -euo pipefail
client=$1 data=$2 config=$3 stored=$4
width=1024 height=640
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 1
open_client_screen hud Xvfb xdotool xwd convert compare
cp -r "$config"/. "$run"/

failed=0
test_frame_rate
"$client" >stdout.txt 2>&1 &
pid=$!
wait_for_log "Level village.cfg loaded with hero at pos"
# The level fades in over three quarters of a second; a few frames more settle the picture.
sleep 3
# The HUD is 1000 x 90 at the bottom centre; its health percentage's field lies at (205, 18)
# to (325, 68) of it.
go_to 280 600
sleep 1.5
wait_for_screen "$display" hud_health_tooltip
check_screen "$display" hud_health_tooltip
press Tab
sleep 1
wait_for_screen "$display" hud_map_hidden
check_screen "$display" hud_map_hidden
press Tab
sleep 1
wait_for_screen "$display" hud_map_shown
check_screen "$display" hud_map_shown
# The skill bar (244 x 64) sits at (390, 560) inside the HUD, its active icon at (416, 560);
# the roll-up's one entry (Power Strike) ends 7 pixels above the icon, at (416, 489). The
# cursor goes from the icon to the entry straight up (go_to's way through the screen's corner
# would leave the list long enough to close it), and out of the list sideways.
go_to 448 592
click
check_screen "$display" hud_skill_rollup
step 0 -120
click
check_screen "$display" hud_skill_chosen
step 0 120
click
check_screen "$display" hud_skill_rollup_again
step 420 -120
sleep 1.5
wait_for_screen "$display" hud_skill_rollup_left
check_screen "$display" hud_skill_rollup_left

end_client
no_warnings
exit $failed
