#!/usr/bin/env bash
# Runs the real game client in a real window on a virtual X screen (Xvfb) with the demo's
# test character and drives it with xdotool as a player does: the character sheet's key "C"
# opens the sheet, the skill tree's key "K" opens the tree and closes the sheet, "K" again
# closes the tree. Screenshots of the open sheet and the open tree are compared with stored
# ones, and the log must show no warning.
#   CharacterWindows.sh <Brask> <data folder> <config folder> <stored images' folder>
#
# The picture: pixels whose colours differ by more than E2E_SCREENSHOT_FUZZ (default 8%) count
# as different; more than E2E_SCREENSHOT_TOLERANCE percent of them (default 1) fail the test. A
# failing run writes <name>.got.png and <name>.diff.png into the working folder;
# E2E_UPDATE_SCREENSHOTS=1 stores the images got instead.
#
# Without Xvfb, xdotool, xwd or ImageMagick the test is skipped (status 77).
set -euo pipefail
client=$1 data=$2 config=$3 expected=$4
fuzz=${E2E_SCREENSHOT_FUZZ:-8%}
tolerance=${E2E_SCREENSHOT_TOLERANCE:-1}
width=1024 height=640
source "$(dirname "$0")/Xvfb.sh"
source "$(dirname "$0")/MenuPointer.sh"
require_tools Xvfb xdotool xwd convert compare
out=$PWD

open_screen_run windows
cp -r "$config"/. "$run"/
"$client" >stdout.txt 2>&1 &
pid=$!

wait_for_log "Level village.cfg loaded with hero at pos"
# The level fades in over three quarters of a second.
sleep 3
shot() {
  sleep 1
  xwd -root -silent -display "$display" >shot.xwd
  convert xwd:shot.xwd png:"$1"
}
press c
shot sheet.png
press k
shot tree.png
press k
shot closed.png

kill -TERM "$pid"
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
wait "$pid" || { echo "the client ended with status $?"; cat stdout.txt; exit 1; }
pid=""

status=0
if grep -n -i "warning" logfile.txt; then
  echo "the client logged warnings"
  status=1
fi
for name in character_sheet skill_tree windows_closed; do
  case $name in
    character_sheet) got=sheet.png ;;
    skill_tree) got=tree.png ;;
    *) got=closed.png ;;
  esac
  stored=$expected/$name.png
  if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ]; then
    cp "$got" "$stored"
    echo "stored $stored"
    continue
  fi
  if [ ! -f "$stored" ]; then
    cp "$got" "$out/$name.got.png"
    echo "no stored image $stored; the image got is $out/$name.got.png (E2E_UPDATE_SCREENSHOTS=1 stores it)"
    status=1
    continue
  fi
  different=$(compare -metric AE -fuzz "$fuzz" "$stored" "$got" diff.png 2>&1 >/dev/null || true)
  different=${different%% *}
  allowed=$(( width * height * tolerance / 100 ))
  if ! [[ "$different" =~ ^[0-9.e+]+$ ]] || awk -v d="$different" -v a="$allowed" 'BEGIN { exit !(d > a) }'; then
    cp "$got" "$out/$name.got.png"
    cp diff.png "$out/$name.diff.png" 2>/dev/null || true
    echo "$name: $different pixels differ (at most $allowed allowed); see $out/$name.got.png"
    status=1
    continue
  fi
  echo "$name: $different pixels differ (at most $allowed allowed)"
done
exit $status
