#!/usr/bin/env bash
# The well used as a player uses it, in the real client on a virtual X screen (Xvfb), driven
# with xdotool: a new game, a click on the elder walks the hero to him and his lines are
# answered; the well then stands beside him on the screen, and a click on its side walks the
# hero to it and uses it: its script shows the notes on its rim (the book) and logs that they
# are read. The log holds no warning.
#   WellNotes.sh <Brask> <data folder> <stored image folder of the elder's dialogue>
set -euo pipefail
client=$1 data=$2 stored=$3
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 2
open_client_screen well Xvfb xdotool xwd convert compare
failed=0

start_client
new_game Wen
sleep 2
click_at 460 40
wait_for_screen "$display" elder_dialogue 880x114+74+330
answer_dialogue 4
wait_for_log "Script:The elder gives the quest of the old well"
sleep 2
# The well, up and to the right of the hero by the elder: a click on its side.
click_at 680 220
wait_for_log "Script:The hero reads the notes on the well"
end_client
no_warnings
[ "$failed" = 0 ] || cat logfile.txt
exit $failed
