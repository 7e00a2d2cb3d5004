#!/usr/bin/env bash
# A quit while the loading screen shows ends the client in order: every frame of the loading
# screen is logged ("LogLoadScreenEvents"), the client gets two SIGTERMs right after the first
# frame of the given percentage, and it must end with status 0, the log line "Finish program:
# WinMsg:Quit" from the loading screen's own message pump, the shutdown lines, and without
# the loading having gone on to its end.
#   QuitDuringLoadingScreen.sh <Brask> <data folder> <expected lines> <runs> <sound entries> <frame>...
# Each <frame> is the start of a loading frame's log line ("LoadScreen: <text>:<percent>").
# The sound table is made long (<sound entries> definitions) so that its loading reports its
# progress several times while the signals arrive.
set -euo pipefail
here=$(dirname "$0")
client=$1 data=$2 expected=$3 runs=$4 sounds=$5
shift 5
work=$(mktemp -d /tmp/brask-e2e-loading-XXXXXX)
trap 'rm -rf "$work"' EXIT

cp "$data/cfg/game.cfg" "$work/game.cfg"
printf '\nLogLoadScreenEvents=1\n' >>"$work/game.cfg"
cp "$data/cfg/sounds.cfg" "$work/sounds.cfg"
awk -v n="$sounds" 'BEGIN { for (i = 0; i < n; ++i) printf "#Long%d\ndesc=\"long_%d\"\nadditional1=\"gui_click\"\n", i, i }' \
  >>"$work/sounds.cfg"

for frame in "$@"; do
  for run in $(seq "$runs"); do
    if ! "$here/RunClient.sh" "$client" "$data" "$expected" "quit2@$frame" "$work/game.cfg" \
      "cfg/sounds.cfg=$work/sounds.cfg" >"$work/result" 2>&1; then
      echo "run $run, signals after the loading frame '$frame':"; cat "$work/result"
      exit 1
    fi
  done
  echo "ok: $runs runs, signals after the loading frame '$frame'"
done
