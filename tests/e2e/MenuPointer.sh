# Sourced by the menu's end-to-end scripts: the mouse and keys of a player under Xvfb, through
# xdotool. Needs width and height (the screen's size) set.
#
# The GUI's cursor follows the mouse's relative movement (at 0.6 cursor pixels a pointer pixel
# with the demo's settings), not the pointer's place, and stops at the screen's edges. So the
# cursor is brought to a place by relative steps: first far into the bottom left corner, where
# it stops at (0, height - 1), then from there to the place. The pointer is warped back to the
# middle between the steps so that it never meets the screen's edge; each move and each warp
# back is given time to be read in a frame of its own (read in one frame, the two would cancel
# out).
step() {
  xdotool mousemove_relative -- "$1" "$2"
  sleep 0.15
  xdotool mousemove $((width / 2)) $((height / 2))
  sleep 0.15
}
go_to() {
  xdotool mousemove $((width / 2)) $((height / 2))
  sleep 0.15
  for _ in 1 2 3 4 5 6; do step -300 300; done
  cursor_x=0 cursor_y=$((height - 1))
  move_to "$1" "$2"
}
# move_to <x> <y>: from where go_to or move_to left the cursor, by relative steps only (no
# trip through the corner): the short moves inside a window.
move_to() {
  local dx=$((($1 - cursor_x) * 10 / 6)) dy=$((($2 - cursor_y) * 10 / 6))
  xdotool mousemove $((width / 2)) $((height / 2))
  sleep 0.15
  while [ "$dx" -ne 0 ] || [ "$dy" -ne 0 ]; do
    local sx=$dx sy=$dy
    [ "$sx" -gt 250 ] && sx=250
    [ "$sx" -lt -250 ] && sx=-250
    [ "$sy" -gt 250 ] && sy=250
    [ "$sy" -lt -250 ] && sy=-250
    step "$sx" "$sy"
    dx=$((dx - sx)) dy=$((dy - sy))
  done
  cursor_x=$1 cursor_y=$2
  sleep 0.3
}
# A click and a key held long enough for the game's devices to see them down and up in
# different frames.
click() {
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  sleep 1
}
press() {
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
}
# new_game <name>: on the main page, single player leads to the creation page (no character
# exists yet), the name typed and Return start the new game; returns once the village has
# loaded (wait_for_log of Xvfb.sh).
new_game() {
  go_to 512 $((height - 107))
  click
  xdotool type --delay 150 "$1"
  sleep 0.5
  press Return
  wait_for_log "Level village.cfg loaded with hero at pos"
}
# drag_item <from x> <from y> <to x> <to y>: a click takes the item under the cursor into the
# hand, a click over the other window's cell or equipment slot puts it there (move_to's way).
drag_item() {
  move_to "$1" "$2"
  click
  move_to "$3" "$4"
  click
}
# buy_item <stock x> <stock y> <pack x> <pack y>: the trade window's stock item into the hero's
# pack (the hand carries a copy; the pack's drop pays for it).
buy_item() { drag_item "$@"; }
# sell_item <pack x> <pack y> <stock x> <stock y>: an item of the hero's pack onto the trader's
# stock in the trade window, which pays for it.
sell_item() { drag_item "$@"; }
# learn_skill <x> <y>: a click on a skill's icon in the open skill tree learns it when the
# hero has the points and the level.
learn_skill() {
  move_to "$1" "$2"
  click
}
# chord <modifier> <key>: the modifier held while the key goes down and up.
chord() {
  xdotool keydown "$1"
  sleep 0.3
  press "$2"
  sleep 0.3
  xdotool keyup "$1"
}
# click_at <x> <y>: a click at a place of the screen, such as a world object the hero goes to.
click_at() {
  go_to "$1" "$2"
  click
}
# answer_dialogue [n]: a click on the dialogue panel shows its whole line, a second one
# answers it; n lines (default 1) are answered so, the cursor brought there once.
answer_dialogue() {
  go_to 512 400
  for _ in $(seq "${1:-1}"); do
    click
    click
  done
}
# console_line <text>: the development console opens with right Alt and its key, the text is
# typed into its line, Return runs it and Escape closes the console (and nothing else).
console_line() {
  chord Alt_R semicolon
  sleep 0.5
  xdotool type --delay 100 "$1"
  press Return
  sleep 0.5
  press Escape
  sleep 1
}
# quick_save: the quick-save key (right Alt + S); returns once the log tells of one save more.
quick_save() {
  local saves
  saves=$(grep -c "^Save game" logfile.txt || true)
  chord Alt_R s
  wait_for_log "Save game" $((saves + 1))
}
# open_pause_menu: Escape in the game view opens the pause menu.
open_pause_menu() {
  press Escape
  sleep 1
}
# pause_to_main_menu: the main-menu entry of the pause menu (open) leads to the start menu;
# returns once the menu level has loaded and faded in.
pause_to_main_menu() {
  local levels
  levels=$(grep -c "^Vsd objects added" logfile.txt || true)
  click_at 510 511
  wait_for_log "Vsd objects added" $((levels + 1))
  sleep 2
}
# continue_character: on the main page, single player and the selection page's start button
# start the game of the first character listed; returns once its level has loaded.
continue_character() {
  local levels
  levels=$(grep -c "loaded with hero at pos" logfile.txt || true)
  click_at 512 $((height - 107))
  sleep 1
  click_at 850 742
  wait_for_log ".*loaded with hero at pos" $((levels + 1))
}
# quick_load: the quick-load key (right Alt + L); returns once the saved level is back.
quick_load() {
  local loads
  loads=$(grep -c "^Savegame of level" logfile.txt || true)
  chord Alt_R l
  wait_for_log "Savegame of level" $((loads + 1))
}
