#!/usr/bin/env bash
# The game view's camera keys and the highlight key as a player uses them, in the real client
# on a virtual X screen (Xvfb), driven with xdotool. Every picture is compared with another one
# of the same run, so no stored image is needed but the elder's panel, which tells when his
# dialogue shows:
# - W held for three seconds leaves the view on the hero;
# - after the elder's dialogue, five wheel notches towards the player bring the view closer and
#   five away from him give the view back as it was; Page Up held brings it closer, Page Down
#   held puts it back;
# - left Alt held labels the elder and the trader, with the cursor on the empty ground.
#   CameraKeys.sh <Brask> <data folder> <elder dialogue's stored image folder>
# E2E_SCREENSHOT_FUZZ (default 8%) as in StartMenu.sh.
set -euo pipefail
client=$1 data=$2 stored=$3
source "$(dirname "$0")/LogLines.sh"
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 2
tolerance=2
open_client_screen camera Xvfb xdotool xwd convert compare
failed=0

# shot <name>: the screen a second later (the last input has been drawn) as <name>.png.
shot() {
  sleep 1
  xwd -root -silent -display "$display" >shot.xwd
  convert xwd:shot.xwd png:"$1.png"
}
# differing <a> <b>: how many pixels of the two shots differ.
differing() {
  local count
  count=$(compare -metric AE -fuzz "$fuzz" "$1.png" "$2.png" null: 2>&1 || true)
  echo "${count%% *}"
}
# expect_same <a> <b> <what>: the two shots show the same view (the creatures' idle poses move
# a few pixels: less than 1 percent may differ).
expect_same() {
  local count
  count=$(differing "$1" "$2")
  if ! [[ "$count" =~ ^[0-9]+$ ]] || [ "$count" -ge $((width * height / 100)) ]; then
    echo "$3: $count pixels differ between $1 and $2"
    cp "$1.png" "$2.png" "$out/"
    failed=1
  fi
}
# expect_changed <a> <b> <pixels> <what>: at least that many pixels differ.
expect_changed() {
  local count
  count=$(differing "$1" "$2")
  if ! [[ "$count" =~ ^[0-9]+$ ]] || [ "$count" -lt "$3" ]; then
    echo "$4: only $count pixels differ between $1 and $2"
    cp "$1.png" "$2.png" "$out/"
    failed=1
  fi
}
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}
wheel() {
  for _ in 1 2 3 4 5; do
    xdotool click "$1"
    sleep 0.2
  done
}

start_client
new_game Olo
sleep 2
shot start
hold w 3
shot walked
expect_same start walked "W held"

# The elder: a click walks the hero to him; his four lines are answered.
click_at 460 40
wait_for_screen "$display" elder_dialogue 880x114+74+330
answer_dialogue 4
wait_for_log "Script:The elder gives the quest of the old well"
# The cursor on the empty ground left of the hero; his last line's text fades.
go_to 150 500
sleep 5
shot after
wheel 4
shot wheel_in
expect_changed after wheel_in $((width * height / 10)) "the wheel towards the player"
wheel 5
shot wheel_out
expect_same after wheel_out "the wheel away from the player"
hold Prior 1
shot page_up
expect_changed after page_up $((width * height / 10)) "Page Up held"
hold Next 2
shot page_down
expect_same after page_down "Page Down held"

# Left Alt held: the labels of the two on screen; let go, none.
xdotool keydown Alt_L
shot labelled
xdotool keyup Alt_L
shot unlabelled
expect_changed unlabelled labelled 2000 "left Alt held"
expect_same after unlabelled "left Alt let go"

end_client
no_warnings
exit $failed
