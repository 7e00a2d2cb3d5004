#!/usr/bin/env bash
# The well used as a player uses it, in the real client on a virtual X screen (Xvfb), driven
# with xdotool: a new game, a click on the elder walks the hero to him and his lines are
# answered; the well then stands beside him on the screen, and a click on its side walks the
# hero to it and uses it: its script shows the notes on its rim (the book) and logs that they
# are read. The log holds no warning.
#   WellNotes.sh <Brask> <data folder> <stored image folder of the elder's dialogue>
set -euo pipefail
client=$1 data=$2 stored=$3
fuzz=${E2E_SCREENSHOT_FUZZ:-8%}
tolerance=${E2E_SCREENSHOT_TOLERANCE:-2}
width=1024 height=768
source "$(dirname "$0")/MenuPointer.sh"
source "$(dirname "$0")/ScreenCheck.sh"
source "$(dirname "$0")/Xvfb.sh"

require_tools Xvfb xdotool xwd convert compare

out=$PWD
open_screen_run well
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
if grep -q "^Warning" logfile.txt; then
  echo "the run logged warnings:"
  grep "^Warning" logfile.txt
  failed=1
fi
[ "$failed" = 0 ] || cat logfile.txt
exit $failed
