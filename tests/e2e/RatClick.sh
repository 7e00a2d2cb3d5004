#!/usr/bin/env bash
# A new player's first fight, in the real client on a virtual X screen (Xvfb), driven with
# xdotool: the start menu's single player makes a new character, whose game starts on a field
# of the cellar's floor (the run's start level) with the short sword his class starts with;
# the field's rat comes at him, and the player clicks the left mouse button on it, again and
# again, until it dies, which its kill script logs. The cursor is put on the rat
# where the player sees it on the screen. No console, no immortal hero.
#   RatClick.sh <Brask> <data folder> <overlay>
# The overlay (the field's level, its world objects and the rat's kill script) is copied
# over the work folder's data. Without Xvfb, xdotool, xwd or ImageMagick the test is skipped
# (status 77).
set -euo pipefail
client=$1 data=$2 overlay=$3
source "$(dirname "$0")/ScreenRun.sh"
open_client_screen ratclick Xvfb xdotool xwd convert
cp -r "$overlay"/. .
sed -i 's|^level=.*|level="levels\\ratfield\\ratfield.cfg"|' cfg/settings.cfg

start_client
go_to 512 $((height - 107))
click
xdotool type --delay 150 Rue
sleep 0.5
press Return
wait_for_log "Level ratfield.cfg loaded with hero at pos"
# The rat comes at the hero, who stands in the middle of the screen. Each round the player
# looks where it is (the only red of the field: seen_at of ScreenCheck.sh) and clicks on it;
# unseen, a point a little further round the hero is tried. The cursor goes there by relative
# steps from where the last click left it, and every sixth round through the screen's corner
# again (go_to), so that no error of the steps adds up.
sleep 3
rat_colour='r >= 60 && g * 5 < r * 2 && b * 5 < r * 2'
killed=0 seen=""
for round in $(seq 40); do
  grep -q "^Script:e2e: the rat dies" logfile.txt && { killed=1; break; }
  grep -q "^Player died" logfile.txt && break
  if [ -n "${E2E_RAT_SHOTS:-}" ]; then xwd -root -silent | convert xwd:- "$E2E_RAT_SHOTS/round_$round.png"; fi
  at=$(seen_at 8 "$rat_colour")
  if [ -z "$at" ]; then
    set -- 512 360  540 380  484 380  512 330  560 360  464 360  512 400  540 340
    i=$(((round - 1) % 8))
    shift $((i * 2))
    at="$1 $2"
  fi
  seen+=" ($at)"
  # shellcheck disable=SC2086
  if [ $((round % 6)) = 1 ]; then go_to $at; else move_to $at; fi
  click
done
for _ in $(seq 50); do
  grep -q "^Script:e2e: the rat dies" logfile.txt && { killed=1; break; }
  sleep 0.2
done
failed=0
if [ "$killed" != 1 ]; then
  echo "the player's clicks did not kill the rat; they were aimed at$seen"
  failed=1
fi
log_has_none "^(Warning|Error)" "warnings or errors"
end_client
[ "$failed" = 0 ] || cat logfile.txt
exit $failed
