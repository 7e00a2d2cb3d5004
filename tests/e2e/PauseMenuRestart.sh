#!/usr/bin/env bash
# The pause menu's ways back for a player alone, in the real client on a virtual X screen
# (Xvfb), driven with xdotool: a new game is started in the village, whose tick (the data
# overlay) writes the level's savegame two seconds in; the hero walks off; the pause menu's
# "restart level" loads that savegame, which puts the hero back at the level's start, and,
# after another walk, its "last checkpoint" loads the newest savegame in the same way. The run
# logs no warning: the save that the tick asks for is no save during a waiting script.
#   PauseMenuRestart.sh <Brask> <data folder> <overlay>
set -euo pipefail
client=$1 data=$2 overlay=$3
source "$(dirname "$0")/ScreenRun.sh"
open_client_screen restart Xvfb xdotool
cp -r "$overlay"/. .
failed=0
start="Level village.cfg loaded with hero at pos (150,750)"
starts() { grep -c -F "$start" logfile.txt || true; }
loads() { grep -c "^Load game" logfile.txt || true; }

start_client
new_game Rue
wait_for_log "Script:e2e: the village's savegame is written"
# The pause menu (880 x 400, centred): "last checkpoint" at y 136 and "restart level" at y 166
# of the window, 25 high.
for entry in "restart level:362" "last checkpoint:332"; do
  name=${entry%%:*} y=${entry##*:}
  before_starts=$(starts) before_loads=$(loads)
  go_to 850 200
  click
  sleep 3
  open_pause_menu
  click_at 512 "$y"
  wait_for_log "Level village.cfg loaded with hero at pos" $((before_starts + 1))
  if [ "$(loads)" -le "$before_loads" ] || [ "$(starts)" -le "$before_starts" ]; then
    echo "the pause menu's $name did not load the village's savegame with the hero at its start"
    failed=1
  fi
done
if grep -q "^Warning" logfile.txt; then
  echo "the run logged warnings:"
  grep "^Warning" logfile.txt
  failed=1
fi
end_client
[ "$failed" = 0 ] || cat logfile.txt
exit $failed
