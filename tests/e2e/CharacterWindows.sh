#!/usr/bin/env bash
# Runs the real game client in a real window on a virtual X screen (Xvfb) with the demo's
# test character and drives it with xdotool as a player does: the character sheet's key "C"
# opens the sheet and closes it; the inventory key "I" opens it again and the cap of the pack
# is dragged onto the head slot (the armour grows by the cap's); the skill tree's key "K"
# opens the tree, a click on Fire Bolt learns it with the hero's skill point, "K" closes the
# tree; the console's line opens the trader's window (a click on the trader does not speak to
# him yet), where the mana potion is bought and the potion sold; the window's close button
# shuts it, and the cursor resting on the hostile wanderer shows his health bar. The run's
# village script (<run overlay>) gives the hero what these steps need and logs each step once
# the game shows it; those lines must be the stored ones, the log must show no warning, and
# the screenshots of the open sheet, the worn cap, the tree, the closed windows, the trade and
# the health bar are compared with stored ones.
#   CharacterWindows.sh <Brask> <data folder> <config folder> <stored images' folder> <run overlay>
#
# The picture: pixels whose colours differ by more than E2E_SCREENSHOT_FUZZ (default 8%) count
# as different; more than E2E_SCREENSHOT_TOLERANCE percent of them (default 1) fail the test. A
# failing run writes <name>.got.png and <name>.diff.png into the working folder;
# E2E_UPDATE_SCREENSHOTS=1 stores the images got instead.
#
# Without Xvfb, xdotool, xwd or ImageMagick the test is skipped (status 77).
set -euo pipefail
client=$1 data=$2 config=$3 expected=$4 overlay=$5
width=1024 height=640
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 1
open_client_screen windows Xvfb xdotool xwd convert compare
cp -r "$config"/. "$run"/
cp -r "$overlay"/. "$run"/
test_frame_rate
"$client" >stdout.txt 2>&1 &
pid=$!

wait_for_log "Level village.cfg loaded with hero at pos"
wait_for_log "Script:e2e: the hero has"
# The level fades in over three quarters of a second.
sleep 3
shot() {
  sleep 1
  xwd -root -silent -display "$display" >shot.xwd
  convert xwd:shot.xwd png:"$1"
}
# toggle <key> <stored image>: the window key opens or shuts its window. Under load a frame can
# take longer than the key is held, and the game, which reads the keyboard's state once a frame,
# then never sees the press: the step waits (up to five seconds) until the windows' part of the
# screen shows what the stored image shows there (the window open, or the village again), and
# presses the key again while it does not.
window_part=420x400+110+40
toggle() {
  press_until_shown "$1" "$2" "$window_part" || { echo "the key $1 did not open or shut its window as $2 shows"; exit 1; }
}
toggle c "$expected/character_sheet.png"
shot sheet.png
toggle c "$expected/windows_closed.png"
# The sheet lies at (72, 20): its pack's first cell at (132, 113), the head slot at (434, 113).
toggle i "$expected/character_sheet.png"
go_to 157 140
drag_item 157 140 484 160
shot equipped.png
toggle i "$expected/windows_closed.png"
# The tree lies where the sheet did; Fire Bolt's icon at (272, 124).
toggle k "$expected/skill_tree.png"
learn_skill 304 156
shot tree.png
toggle k "$expected/windows_closed.png"
shot closed.png
# The console opens with right Alt and its key; its line names the trader by the number the
# run's script keeps, Return runs it, and Escape closes the console (and nothing else).
console_line 'Trade(iTmp[24]);'
# The trade window, too tall for the space above the HUD, lies centred on the screen at
# (72, 20): the pack's first cell at (132, 113), the trader's list of other things (the
# potions) at (574, 213), the close button at (912, 49).
buy_item 655 237 257 138
sell_item 187 145 730 345
shot trade.png
# The close button shuts the window. A click missed under load (a slow frame took the cursor's
# last step and its way back together) leaves it open, so the step waits until the window's
# part of the screen shows the village again, as on the closed windows' stored shot, and
# clicks the button again (the cursor brought there by way of the corner) while it does not.
trade_part=300x200+550+250
move_to 922 59
click
for attempt in 1 2 3; do
  for _ in $(seq "$(time_limit 20)"); do
    part_shows "$expected/windows_closed.png" "$trade_part" && break 2
    sleep 0.1
  done
  [ "$attempt" = 3 ] && { echo "the trade window's close button did not shut it"; exit 1; }
  go_to 922 59
  click
done
# The wanderer stands right of the hero.
move_to 720 260
sleep 1
shot monster.png

end_client

status=0
if grep -n -i "warning" logfile.txt; then
  echo "the client logged warnings"
  status=1
fi
grep "^Script:e2e:" logfile.txt | sed 's/(Time:.*//' >steps.txt
if ! diff -u "$expected/run_steps.txt" steps.txt; then
  echo "the run's steps differ from $expected/run_steps.txt"
  status=1
fi
for name in character_sheet cap_equipped skill_tree windows_closed trade monster_bar; do
  case $name in
    character_sheet) got=sheet.png ;;
    cap_equipped) got=equipped.png ;;
    skill_tree) got=tree.png ;;
    trade) got=trade.png ;;
    monster_bar) got=monster.png ;;
    *) got=closed.png ;;
  esac
  stored_image_matches "$got" "$expected/$name.png" "$name" $((width * height * tolerance / 100)) || status=1
done
exit $status
