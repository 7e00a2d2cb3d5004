#!/usr/bin/env bash
# The demo played by a player only, in one run of the real client in a real window on a virtual
# X screen (Xvfb), driven with xdotool: the mouse and the keys, no console line, no script set
# up for the run, no immortal hero, a fixed seed (cfg/game.cfg's "randomSeed").
# The intro starts and Escape skips it; the start menu's single player makes a new character,
# whose game starts in the village (screenshot); a click on the elder walks the hero to him and
# talks, and his dialogue answered gives the quest. Clicks on the ground walk the hero north
# past the house to the stairs down, whose model a click takes: he goes down into the cellar,
# whose entry is the game's checkpoint (its save is logged). A click far to the right walks
# him to the west room's corner, a click on the key's glow picks it up (the HUD says so:
# screenshot), a click on the cellar door walks him over the trap before it, which goes off,
# and opens it. The rat comes through the door: left clicks on it, where the player sees it,
# strike it with the short sword until it falls (the HUD's experience bar fills: screenshot).
# The player attacks the High Cultist, come after it, who kills the level-1 hero ("Player
# died"); the fallen hero's pause menu (screenshot) loads the last checkpoint, and he stands
# alive at the cellar's start again.
# The pause menu's exit then ends the game through the exit slide show (screenshot), after
# which the client ends by itself with status 0.
# Each click waits for the hero's walk to end (the view standing still, wait_still of
# ScreenCheck.sh), for a log line or for a picture; no wait is a long fixed sleep.
#   PlayAsPlayer.sh <Brask> <data folder> <stored image folder> <expected log lines>
# The log must hold the expected lines in their order (as LogLines.sh reads them), and no line
# beginning with "Warning" or "Error". The pictures compare as in PlayThrough.sh
# (E2E_SCREENSHOT_FUZZ, E2E_SCREENSHOT_TOLERANCE, E2E_UPDATE_SCREENSHOTS=1).
# Without Xvfb, xdotool, xwd or ImageMagick the test is skipped (status 77).
set -euo pipefail
client=$1 data=$2 stored=$3 expected=$4
fuzz=${E2E_SCREENSHOT_FUZZ:-8%}
tolerance=${E2E_SCREENSHOT_TOLERANCE:-3}
width=1024 height=768
source "$(dirname "$0")/MenuPointer.sh"
source "$(dirname "$0")/ScreenCheck.sh"
source "$(dirname "$0")/Xvfb.sh"
source "$(dirname "$0")/LogLines.sh"

require_tools Xvfb xdotool xwd convert compare

out=$PWD
open_screen_run player
# The fixed seed: every creature's choices and every blow's roll are those of each run.
echo "randomSeed=75" >>cfg/game.cfg
failed=0

# The HUD's strip of messages and the experience bar above the mini map.
hud_strip=1024x80+0+688
experience_bar=100x16+784+3

# walk_to <x> <y>: a click on the ground (or on a thing) there; returns once the walk has ended.
walk_to() {
  click_at "$1" "$2"
  wait_still "$display"
}

# shows <stored part> <w>x<h>+<x>+<y> [<n>]: the screen's part differs from the stored image of
# that part alone in fewer than an n-th of its pixels (default a twentieth: the experience bar a
# few points short of the kill differs in more).
shows() {
  local different
  take_screen "$display" "$2"
  different=$(compare -metric AE -fuzz "$fuzz" "$1" "$run/got.png" null: 2>&1 || true)
  different=${different%% *}
  [[ "$different" =~ ^[0-9.e+]+$ ]] && awk -v d="$different" -v a="$((pixels / ${3:-20}))" 'BEGIN { exit !(d < a) }'
}

# seen_at <least> <test of r, g, b>: where the player sees a thing: the middle of the world's
# pixels (above the HUD, below the creature bar at the top) whose colour passes the awk test,
# in a screenshot taken at a quarter of its size; nothing when fewer than <least> pass.
seen_at() {
  take_screen "$display" "${width}x570+0+90"
  convert "$run/got.png" -sample 256x143 txt:- |
    awk -F'[:,() ]+' -v least="$1" "NR > 1 { r = \$3; g = \$4; b = \$5; if ($2) { n++; x += \$1; y += \$2 } }
                                    END { if (n >= least) print int(x / n * 4), int(y / n * 4) + 90 }"
}
# The stairs' stone, the only dark grey of the village's north; the rat, the only dark red of
# the cellar; the cultists' pale robes.
stairs_colour='r > 25 && r < 110 && g - r < 12 && r - g < 12 && b - r < 12 && r - b < 12'
rat_colour='r >= 40 && g * 4 < r && b * 4 < r'
cultist_colour='r >= 70 && r > g + 25 && g > b && b * 2 > r'

# The intro, skipped.
rm -f logfile.txt
"$client" >stdout.txt 2>&1 &
pid=$!
wait_for_log "PlayVideo: sequences"
press Escape
wait_for_log "Inputs created"
wait_for_log "Light map calculated"
wait_still "$display"

# A new character in the village.
new_game Ada
wait_for_screen "$display" player_village
check_screen "$display" player_village

# The elder stands far ahead, by the well: a click on him walks the hero there and talks; if
# the walk ends without his dialogue (its panel's heading), a click on him where he then stands
# beside the hero. His four lines answered give the quest.
dialogue_heading=400x30+312+352
walk_to 460 40
shows "$stored/player_elder_dialogue.png" "$dialogue_heading" || walk_to 460 150
# The name label of the hovered elder shows through the panel, where the cursor left it.
tolerance=8 check_screen "$display" player_elder_dialogue "$dialogue_heading"
answer_dialogue 4
wait_for_log "Script:The elder gives the quest of the old well"

# North past the house (up the screen, the level's x axis): the stairs down lie beyond it, in
# the village's north-east corner; a click on their stone walks the hero onto them.
walk_to 300 200
walk_to 620 60
for _ in 1 2 3; do
  at=$(seen_at 200 "$stairs_colour")
  [ -n "$at" ] || { echo "the stairs down are not seen"; break; }
  # shellcheck disable=SC2086
  walk_to $at
  grep -q "^Level cellar.cfg loaded" logfile.txt && break
done
wait_for_log "Level cellar.cfg loaded with hero at pos (250,250)"
# The cellar's checkpoint: the game saved as the hero came in.
wait_for_log "save.*save 1.character.sv saved"

# The key, in the west room's south-west corner (to the right on the screen): a walk there,
# and a click on its glow picks it up.
walk_to 1010 600
walk_to 680 590
wait_for_screen "$display" player_cellar_key "$hud_strip"
tolerance=8 check_screen "$display" player_cellar_key "$hud_strip"

# The cellar door, above on the screen: the walk crosses the trap before it, and with the key
# the door opens.
click_at 270 220
wait_for_log "Script:The trap before the cellar door goes off (1) under Hero"
wait_for_log "Script:The cellar door opens"

# The rat comes through the door at the hero: the player looks where it is and left-clicks on
# it, which strikes it with the sword, until its death fills the experience bar; the elder's
# potions (H) keep the hero standing.
killed=0
for round in $(seq 40); do
  # Every fourth blow the player drinks a health potion (H) of the elder's two, as one does
  # in a fight that the rat, the cultist's bolts and the trap make hard for a level-1 hero.
  [ $((round % 4)) != 0 ] || press h
  at=$(seen_at 8 "$rat_colour")
  if [ -n "$at" ]; then
    # shellcheck disable=SC2086
    click_at $at
  else
    sleep 0.5
  fi
  # Storing the images, the bar's picture is not known yet: ten clicks, then it is taken.
  if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ]; then [ "$round" -lt 10 ] || break; continue; fi
  if shows "$stored/player_rat_killed.png" "$experience_bar"; then killed=1; break; fi
done
if [ "$killed" != 1 ] && [ "${E2E_UPDATE_SCREENSHOTS:-0}" != 1 ]; then
  echo "the sword's blows did not kill the rat"
  failed=1
fi
check_screen "$display" player_rat_killed "$experience_bar"

# The player goes on to the High Cultist (or his cultist), who came through the door after the
# rat: clicks on him strike him with the sword, until he kills the level-1 hero.
for _ in $(seq 60); do
  grep -q "^Player died" logfile.txt && break
  at=$(seen_at 40 "$cultist_colour")
  if [ -n "$at" ]; then
    # shellcheck disable=SC2086
    click_at $at
  else
    sleep 1
  fi
done
wait_for_log "Player died"
# The fallen hero's pause menu: no resume, the last checkpoint and the restart. Escape opens it
# unless it shows already (the world behind it, dimmed, may differ in a quarter of the pixels).
dead_pause=800x400+112+184
shows "$stored/player_dead_pause.png" "$dead_pause" 4 || press Escape
wait_for_screen "$display" player_dead_pause "$dead_pause"
tolerance=8 check_screen "$display" player_dead_pause "$dead_pause"
levels=$(grep -c "^Level cellar.cfg loaded" logfile.txt)
click_at 510 331
wait_for_log "Level cellar.cfg loaded with hero at pos (250,250)" $((levels + 1))
wait_still "$display"

# The pause menu's exit: the slide show, then the end.
press Escape
sleep 1
click_at 510 541
# The slides last two seconds each: stored, the first is taken at once.
if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ]; then sleep 1; else wait_for_screen "$display" player_exit_slides; fi
check_screen "$display" player_exit_slides
for _ in $(seq "$(time_limit 600)"); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the client did not end after the exit slide show"
  failed=1
else
  wait "$pid" || { echo "the client ended with status $?"; failed=1; }
  pid=""
fi

# The log (without its lines' time suffixes): the expected lines in their order (LogLines.sh),
# and no warning or error.
sed 's/(Time:[^)]*)$//' logfile.txt >log.txt
expect_log_lines "$expected" log.txt || failed=1
if grep -E -q "^(Warning|Error)" log.txt; then
  echo "the run logged warnings or errors:"
  grep -E "^(Warning|Error)" log.txt
  failed=1
fi
[ "$failed" = 0 ] || { cat logfile.txt; cp logfile.txt "$out/player_log.got.txt" 2>/dev/null || true; }
exit $failed
