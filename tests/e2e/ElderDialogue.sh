#!/usr/bin/env bash
# Talking to the elder, the mission log, saving and loading, as a player does it in the real
# client on a virtual X screen (Xvfb), driven with xdotool: a new game starts in the village; a
# click on the elder walks the hero to him and opens his dialogue (compared with a stored
# screenshot of its panel); each of his lines is answered; the quest he gives shows in the mission log (a
# second stored screenshot); the game is saved with the quick-save key while the pause menu
# shows; the pause menu's main-menu entry leads to the start menu, the character's game is
# started again from there and the quick save loaded. The log must hold the stored
# lines in order (RunClient.sh's form; the character's folder and the loaded position masked)
# and no warning.
#   ElderDialogue.sh <Brask> <data folder> <stored image folder> <expected lines>
# E2E_SCREENSHOT_FUZZ (default 8%) and E2E_SCREENSHOT_TOLERANCE (percent of the pixels,
# default 2: the creatures' idle poses move) as in StartMenu.sh;
# E2E_UPDATE_SCREENSHOTS=1 stores the images got.
set -euo pipefail
client=$1 data=$2 stored=$3 expected=$4
source "$(dirname "$0")/LogLines.sh"
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 2
open_client_screen elder Xvfb xdotool xwd convert compare
failed=0

start_client
new_game Olo
sleep 2

# The elder stands far ahead, by the well: a click on him, and the hero walks there and talks.
click_at 460 40
# The dialogue panel (the hero's way there, and so the view behind, depends on the frames):
# the walk there logs nothing, so the screen is watched until the panel shows.
wait_for_screen "$display" elder_dialogue 880x114+74+330
check_screen "$display" elder_dialogue 880x114+74+330
answer_dialogue 4
wait_for_log "Script:The elder gives the quest of the old well"

# The quest in the mission log ("QuestLog" is Q).
sleep 1
press q
sleep 1.5
# The log's tabs and its entry: the clock, the world behind the translucent window and the
# elder's last subtitle (still fading or gone, by the frames) are left out.
check_screen "$display" elder_mission_log 700x90+112+145
press q
sleep 1

# Saved from the pause menu, left for the main menu, the character's game started from
# there and the save loaded (the log tells of each step).
open_pause_menu
quick_save
pause_to_main_menu
continue_character
quick_load

end_client
sed -E 's/\(Time:[0-9.]+, free sysmem:-?[0-9]+\)$//; s/save\\[^\\]+\\/save\\CHARACTER\\/g; s/^(Savegame of level .* hero at pos ).*/\1(X,Y)/' logfile.txt >log.txt
expect_log_lines "$expected" log.txt || failed=1
no_warnings
exit $failed
