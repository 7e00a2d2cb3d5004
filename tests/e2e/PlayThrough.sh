#!/usr/bin/env bash
# The demo played through by a new player in one run of the real client, in a real window on
# a virtual X screen (Xvfb), driven with xdotool: the intro starts and Escape skips it; the
# start menu's single player makes a new character, whose game starts in the village with the
# HUD (screenshot); a click on the elder walks the hero to him, and his dialogue answered gives
# the quest; a click on the chest opens it and clicks on what falls out pick it up; the
# trader's window opens and a mana potion
# is bought (screenshot); Escape opens the pause menu, behind
# which the world stays drawn as it was (screenshot); the menu is closed again, right Alt + S
# quick-saves the game, and the pause menu's main-menu button goes back to the start menu,
# where the character's Start starts the game again, and right Alt + L loads the quick save,
# the whole village drawn around the hero (screenshot); the hero reaches the second level, and
# Fire Bolt is learnt in the skill tree by a click and given the key 1 (screenshot); a click
# beyond the village's stairs walks him down into the cellar, where he arrives standing, and a
# click on the cellar door walks him to it, which without its key stays locked; the key is
# picked up in the west room's corner by a click (screenshot), a click on the door opens it,
# and a click past the trap before the door walks him over it, and it goes off; in the west
# room the hero kills the rat, the cultist and the High Cultist one after the other with the
# Fire Bolt of key 1 (its flight, its burst and their sounds), the cursor on the creature; the
# High Cultist's fall is logged by his own death script (screenshot of the HUD) and his loot is
# picked up by clicks (screenshot of the HUD); the pause menu's exit button ends the game
# through the exit slide show (screenshot), after which the client ends by itself with status
# 0. The development console (on in the demo's settings) shortens what a player could not do
# in a short run: it sets the hero down near the chest, by each of its items and by the stairs
# (SetPos), finds the chest's items, fills his purse and opens the trader's window
# (GetNearestObjectWithCfgID, LogToFile, AddGold, Trade), gives him the second level's
# experience (AddExperience), and in the cellar makes him immortal as he arrives (the fights
# are shortened, his death is not what the run tests: SetImmortal), sets him down near the key
# (SetPos), and runs the fights' scripts of the overlay folder (copied into the data, e2e\*.txt:
# a line that names a script file runs the file, so little is typed): they set each creature
# down before him, held there, with one bolt's worth of health and a kill script that logs its
# death.
#   PlayThrough.sh <Brask> <data folder> <stored image folder> <expected log lines> [<overlay>]
# The overlay folder (default data/play_through_overlay beside this script) is copied over the
# work folder's data.
# The log must hold the expected lines (each a text that begins a line of the log) in their
# order, and no line beginning with "Warning" or "Error".
#
# The pictures compare as in StartMenu.sh (E2E_SCREENSHOT_FUZZ, default 8%;
# E2E_SCREENSHOT_TOLERANCE, default 3% of the pixels, for the hero's idle pose and the village's
# creatures, which move by wall-clock time; E2E_UPDATE_SCREENSHOTS=1 stores the images got).
# Without Xvfb, xdotool, xwd or ImageMagick the test is skipped (status 77).
set -euo pipefail
client=$1 data=$2 stored=$3 expected=$4 overlay=${5:-$(dirname "$0")/data/play_through_overlay}
overlay=$(cd "$overlay" && pwd)
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 3
open_client_screen play Xvfb xdotool xwd convert compare
cp -r "$overlay"/. "$run"/
failed=0

# The pause menu's buttons, in the middle of the window that the menu centres on the screen.
pause_button() { go_to 512 $((height / 2 - 200 + $1 + 12)); }

# script_line <label> <script>: the console runs the script, which logs "Script:<label> ..."
# (LogToFile); returns the rest of that line once the log has it.
script_line() {
  local lines
  lines=$(grep -c "^Script:$1 " logfile.txt || true)
  console_line "$2"
  wait_for_log "Script:$1 " $((lines + 1))
  grep "^Script:$1 " logfile.txt | tail -n1 | sed -e "s/^Script:$1 //" -e 's/(Time:.*//'
}

# pick_up_loot <label> <x> <y> <hero x> <hero y> <item x> <item y> <click x> <click y>: the
# items lying within 250 of the point (x, y), nearest first: the console sets the hero down at
# (hero x, hero y) and the item beside him at (item x, item y), so that it lies under the same
# place of the screen each time (the camera follows him), and a click there picks it up; until
# the console finds none ("Script:<label> -1"), at most twelve (the High Cultist's treasure
# and his rune sword).
pick_up_loot() {
  local item
  for _ in $(seq 13); do
    item=$(script_line "$1" "iTmp[4]=GetNearestObjectWithCfgID(\"Item\",$2,$3,250,0);LogToFile(\"$1 \",iTmp[4]);")
    [ "$item" = -1 ] && return 0
    console_line "SetPos(mc_ID,$4,$5);SetPos($item,$6,$7);"
    sleep 1
    click_at "$8" "$9"
    sleep 1.5
  done
  echo "the $1 was not all picked up"
  failed=1
}

# fight <creature> <kill line> <cursor y>: the console runs e2e\<creature>.txt, which sets the
# hero down facing along the level's x axis with his health and mana full and the creature
# held straight ahead of him, 250 units away, where it shows above his head (at <cursor y>,
# in the middle of the screen); the cursor is put on it and key 1 casts the Fire Bolt at it.
# The bolt flies along his facing, so it hits the creature, which stands still; a cast that
# did not come (a slow frame read the key's press and release together) is tried again when
# the kill line has not come within 30 s of the wall clock, at most five times.
fight() {
  local deadline
  for _ in 1 2 3 4 5; do
    console_line "e2e\\$1.txt"
    sleep 1.5
    go_to 512 "$3"
    press 1
    deadline=$((SECONDS + $(time_limit 30)))
    while [ "$SECONDS" -lt "$deadline" ]; do
      grep -q "^Script:$2" logfile.txt && return 0
      sleep 0.2
    done
  done
  echo "the hero did not kill the $1"
  failed=1
}

# The intro, skipped.
rm -f logfile.txt
test_frame_rate
"$client" >stdout.txt 2>&1 &
pid=$!
wait_for_log "PlayVideo: sequences"
sleep 1
press Escape
wait_for_log "Inputs created"
wait_for_log "Light map calculated"
sleep 3

# A new character in the village, with the HUD.
new_game Ada
sleep 3
wait_for_screen "$display" play_village
check_screen "$display" play_village

# The elder stands far ahead, by the well: a click on him, and the hero walks there and talks;
# each of his four lines is answered, and he gives the quest.
click_at 460 40
sleep 7
answer_dialogue 4
wait_for_log "Script:The elder gives the quest of the old well"

# The chest lies across the village, behind the western house: the console (right Alt and
# ';') sets the hero down near it, a click on it walks him there and opens it, its lid swings
# open and what it held falls out around it (the rune sword, a health potion and gold); the
# console finds each item within reach of the chest, sets the hero down behind the house and
# the item 100 units along the level's y axis from him (to his right on the screen), and a
# click on it picks it up; the hero is set down where he came to the chest.
console_line 'SetPos(mc_ID, 300, 1500);'
click_at 272 420
wait_for_log "Script:The chest opens"
sleep 1
pick_up_loot "chest loot" 300 1350 250 1100 250 1200 667 430
console_line 'SetPos(mc_ID, 300, 1500);'
sleep 1

# The trader: the console opens his window (the fresh village's object 3; a click on him does
# not talk to him yet) with 20 gold given to the hero beside the chest's 25; the mana
# potion of his stock is bought into the pack's second cell (screenshot, the cursor on
# the close button), and the window closed.
console_line 'AddGold(mc_ID, 20); Trade(3);'
go_to 655 256
buy_item 655 256 252 162
move_to 922 78
check_screen "$display" play_trade
click

# The pause menu over the world as it was when the game froze.
press Escape
sleep 1.5
wait_for_screen "$display" play_pause_menu
check_screen "$display" play_pause_menu
press Escape
sleep 1

# The quick save, then back to the start menu through the pause menu.
chord Alt_R s
wait_for_log "save.*quick.village.cfg.ld saved"
press Escape
sleep 1
pause_button 316
click
wait_for_log "Inputs created" 3
wait_for_log "Vsd objects added" 3
sleep 3

# The character's Start on the selection page loads the game.
go_to 512 $((height - 107))
click
go_to 850 742
click
wait_for_log "Level village.cfg loaded with hero at pos" 2
sleep 1
# The quick save loaded: the hero by the chest again, the whole village around him.
quick_load
sleep 2
# Where the hero stood when the game was saved follows his click walks, which a loaded machine
# plays in other frames: the view may lie a few pixels over. What this shot must show is the
# whole village drawn around him (a camera left scrolled showed ground beyond the map's edge
# over half the screen), so it allows a tenth of the pixels.
tolerance=10 check_screen "$display" play_loaded

# The level-up and the skill tree, by the village's stairs down: the console gives the hero the
# experience of the second level (AddExperience) and sets him down by the stairs in the
# village's north-east corner (SetPos); the tree's key opens the tree, a click on Fire Bolt
# learns it with the level's skill point, and the number key 1 pressed over it makes it that
# key's skill (screenshot); the tree's key closes it again.
console_line 'AddExperience(mc_ID, 100); SetPos(mc_ID, 2150, 480);'
press k
go_to 304 220
click
press 1
sleep 0.5
wait_for_screen "$display" play_skill_tree
check_screen "$display" play_skill_tree
press k

# The cellar: a click on the ground beyond the stairs walks the hero onto them, and he arrives
# standing at the cellar's start (he walked on towards the village's point before).
click_at 330 430
wait_for_log "Level cellar.cfg loaded with hero at pos (250,250)"
# Immortal before the cellar's creatures can reach him (a slow build's frames leave him long
# to their blows while the console types).
console_line 'SetImmortal(mc_ID,1);'

# The cellar door, ahead of the start: a click on its planks walks the hero to it, and without
# the key (it lies in the west room's far corner) it stays shut and says that it is locked.
click_at 760 300
wait_for_log "Script:The cellar door is locked"

# The key, in the west room's south-west corner: the console sets the hero down near it (the
# walk round the room shortened), and a click on it picks it up. The pick-up logs nothing (the
# walk is about 100 units): the screenshot is of the HUD, whose line says that the key was
# picked up (the torches' flicker changes the light on the whole floor from shot to shot).
console_line 'SetPos(mc_ID, 250, 700);'
move_to 649 636
click
sleep 1
wait_for_screen "$display" play_cellar_key 1024x80+0+688
check_screen "$display" play_cellar_key 1024x80+0+688

# The door again, from the key's corner: with the key it opens.
move_to 233 374
click
wait_for_log "Script:The cellar door opens"

# The trap before the door: a click on the floor beyond it, on the west room's side (far
# enough from the door that the cursor does not take the door), walks the hero over it, and
# it goes off (under him, or under a creature come through the door that steps in first).
move_to 310 592
click
wait_for_log "Script:The trap before the cellar door goes off (1)"

# The cellar's creatures, one after the other, in the west room (e2e\fights.txt): the console
# finds them and holds the cultist and the High Cultist in the east room behind the wall
# between the rooms, where neither comes through the door nor reaches the hero from afar; each
# creature is then set down before the hero and killed by a Fire Bolt (fight), its death
# logged by its kill script (e2e\falls.txt), the High Cultist's by his own.
console_line 'e2e\fights.txt'
wait_for_log "Script:The cellar's fights begin"
fight rat "The Rat falls in the west room" 318
fight cultist "The Cultist falls in the west room" 270
fight boss "The High Cultist falls in the cellar" 230
sleep 1
# His fall opens the door, shakes the cellar and darkens it for a moment (the HUD tells of
# it); the HUD's messages tell of the blows, whose numbers differ from run to run, over the
# world, whose light changes with his death and the torches: 8% of the strip may differ.
tolerance=8 check_screen "$display" play_boss_killed 1024x80+0+688
# His loot, around where he was held (430, 300): the console finds the items one by one, sets
# the hero down in the west room's south-west and each item 100 units along the level's y
# axis from him (to his right on the screen), and a click on it picks it up.
pick_up_loot "boss loot" 430 300 180 700 180 800 636 555
tolerance=8 check_screen "$display" play_boss_loot 1024x80+0+688

# The pause menu's exit: the slide show, then the end.
press Escape
sleep 1
pause_button 346
click
# The slide show logs nothing: its first picture shows for two seconds after the click.
sleep 1
check_screen "$display" play_exit_slides
if ! wait_for_end; then
  echo "the client did not end after the exit slide show"
  failed=1
else
  wait "$pid" || { echo "the client ended with status $?"; failed=1; }
  pid=""
fi

# The log: the expected lines in their order, and no warning or error.
line=0
while IFS= read -r want; do
  [ -z "$want" ] && continue
  at=$(tail -n +$((line + 1)) logfile.txt | grep -n -F -m1 -- "$want" | cut -d: -f1 || true)
  if [ -z "$at" ]; then
    echo "the log has no line '$want' after line $line"
    failed=1
    break
  fi
  line=$((line + at))
done <"$expected"
log_has_none "^(Warning|Error)" "warnings or errors"
[ "$failed" = 0 ] || { cat logfile.txt; cp logfile.txt "$out/play_through_log.got.txt" 2>/dev/null || true; }
exit $failed
