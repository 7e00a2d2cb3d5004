#!/usr/bin/env bash
# The elder's quest enters the mission log once, however the player comes back to him, in the
# real client on a virtual X screen (Xvfb), driven with xdotool: a new game, a click on the
# elder and his lines answered give the quest; the pause menu's main-menu entry, the
# character's Start, the pause menu's "restart level" and a second talk to the elder (whose
# village starts afresh) give it again; the quick save then holds the quest's entry once. In a
# second run of the client the character's game is started and the quick save loaded, and a
# new quick save holds it once too. The log holds no warning.
#   MissionLogOnce.sh <Brask> <data folder> <stored image folder of the elder's dialogue>
set -euo pipefail
client=$1 data=$2 stored=$3
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 2
open_client_screen mission_log Xvfb xdotool xwd convert compare
failed=0
quest="Script:The elder gives the quest of the old well"

# talk_to_elder <n>: a click on the elder, far ahead by the well, walks the hero to him; his
# dialogue panel is waited for on the screen, his four lines are answered, and the quest is
# given for the n-th time.
talk_to_elder() {
  click_at 460 40
  wait_for_screen "$display" elder_dialogue 880x114+74+330
  answer_dialogue 4
  wait_for_log "$quest" "$1"
  sleep 1
}

# saved_once <what>: the quick save's game.sv holds the quest's mission log key once.
saved_once() {
  local file n
  file=$(find save -path '*quick/game.sv' | head -n1)
  [ -n "$file" ] || { echo "no quick save after $1"; exit 1; }
  n=$(grep -a -o "DB:OldWell" "$file" | wc -l)
  if [ "$n" != 1 ]; then
    echo "the quick save after $1 holds the quest $n times"
    failed=1
  fi
}

start_client
new_game Tam
sleep 2
talk_to_elder 1

# Back to the start menu, the character's game started again and its level restarted.
open_pause_menu
pause_to_main_menu
continue_character
sleep 2
starts=$(grep -c "^Level village.cfg loaded with hero at pos" logfile.txt || true)
open_pause_menu
click_at 512 362
wait_for_log "Level village.cfg loaded with hero at pos" $((starts + 1))
sleep 2
talk_to_elder 2
quick_save
saved_once "the second talk"
end_client
cp logfile.txt first_log.txt

# A new run: the character's game, the quick save loaded and saved again.
start_client
continue_character
quick_load
sleep 2
quick_save
saved_once "the quick load"
end_client

no_warnings first_log.txt logfile.txt
[ "$failed" = 0 ] || cat first_log.txt logfile.txt
exit $failed
