#!/usr/bin/env bash
# Kills the real game client with SIGKILL while it saves, again and again, at moments spread
# over its saves; after each kill the numbered save it was writing is wholly one save: the save
# before or the new one, never a mix (the three files each save writes all hold that save's
# mark, which the overlay's village tick writes into them and E2E_SAVE_MARK, the e2e_save_mark
# tool, reads back as the game reads the files) and no file of a save cut off in it. What a cut-off save left beside its folder is gone when
# the client has started again. The save folder (below the run's folder) and the files it holds
# are given for a save other than the third numbered one (the profile folder's own files, for
# one: the folder's sub-folders are no part of its save), and whether the save must be whole at
# once after each kill or after the next start.
#   KillDuringSave.sh <Brask> <data folder> <folder copied over the data> <kills> [<save folder> <files> [<when>]]
set -euo pipefail
source "$(dirname "$0")/TimeLimit.sh"
client=$1 data=$2 overlay=$3 kills=${4:-20}
save=${5:-save/Avatar/save 3}
expected=${6:-character.sv game.sv village.cfg.ld}
# "at once": whole right after each kill too; "after the next start": whole as the game reads it.
when=${7:-at once}
: "${E2E_SAVE_MARK:?E2E_SAVE_MARK must name the e2e_save_mark tool}"

run=$(mktemp -d /tmp/brask-e2e-XXXXXX)
pid=0
trap '[ "$pid" -gt 0 ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$run"' EXIT
cp -r "$data"/. "$run"/
rm -rf "$run/CMakeFiles" "$run/cmake_install.cmake" "$run/logfile.txt"
cp -r "$overlay"/. "$run"/
cd "$run"
# The village tick names the client's start in its marks: each start gets its own copy.
tick=levels/village/tick.txt
cp "$tick" tick.template
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The count of log lines that begin with the text.
count() {
  local n=0
  [ -f logfile.txt ] && n=$(grep -c -F -- "$1" logfile.txt || true)
  echo "${n:-0}"
}

# Waits up to a minute until the log holds at least n lines that begin with the text.
wait_for() {
  local deadline=$((SECONDS + $(time_limit 60)))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(count "$1")" -ge "$2" ] && return 0
    kill -0 "$pid" 2>/dev/null || { echo "the client ended"; cat logfile.txt; return 1; }
    sleep 0.005
  done
  echo "the client did not log '$1' $2 times"; cat logfile.txt; return 1
}

# The save folder holds one whole save: the expected files, each holding the mark of one and
# the same save (the start of the client and the save of that start). The writable probe
# (write.tmp), which a starting game makes and removes at once, is no file of a save.
check_save() {
  local files marks file
  files=$( (find "$save" -maxdepth 1 -type f ! -name write.tmp -printf '%f\n' 2>/dev/null || true) | LC_ALL=C sort |
    tr '\n' ' ')
  if [ "$files" != "$expected " ]; then
    echo "$1: the save holds '$files'"; exit 1
  fi
  # shellcheck disable=SC2086
  marks=$(cd "$save" && "$E2E_SAVE_MARK" $expected | LC_ALL=C sort -u)
  if [ "$(printf '%s\n' "$marks" | wc -l)" -ne 1 ] || [ "$marks" = none ]; then
    echo "$1: the save mixes the files of more than one save:"
    for file in $expected; do echo "  $file: $(cd "$save" && "$E2E_SAVE_MARK" "$file")"; done
    exit 1
  fi
}

# Starts the client and waits until it has started: the start has completed or cleared what the
# kill before left. The client is held (SIGSTOP) while the save folder is looked at, and the
# folder is looked at only when no save of this run has begun yet (on a loaded machine the
# first one may come before the look). Held is 1 when it was looked at.
start() {
  rm -f logfile.txt
  sed "s/@START@/start$2/" tick.template >"$tick"
  test_frame_rate
  "$client" >stdout.txt 2>&1 &
  pid=$!
  wait_for "Inputs created" 1
  kill -STOP "$pid"
  held=0
  if [ "$(count "Save game")" -eq 0 ]; then
    held=1
    # write.tmp is the probe a starting game makes and removes at once to see that the folder
    # can be written: the client may be held just while it exists.
    leftovers=$(find save \( -name '*.new' -o -name '*.old' -o -name '*.tmp' \) ! -name write.tmp 2>/dev/null || true)
    if [ -n "$leftovers" ]; then echo "$1: left at start: $leftovers"; exit 1; fi
  fi
}

cut=0
for round in $(seq "$kills"); do
  # A save the kill cut off has left its folder beside the save (told, not required: where the
  # kill falls depends on the machine).
  [ -n "$(find save -name '*.new' 2>/dev/null)" ] && cut=$((cut + 1))
  start "round $round" "$round"
  # As the game reads it after the kill before, the save is whole.
  [ "$round" -gt 1 ] && [ "$held" -eq 1 ] && check_save "round $((round - 1)), after the next start"
  kill -CONT "$pid"
  # The kill falls around the save that follows a number of saves of this run: the saves come
  # half a second apart (a tick of the village) and take some tens of milliseconds, and the log
  # tells of a save when it has begun or a little later; the moments spread over 0.4 to 0.6 s.
  wait_for "Save game" $((1 + round % 3))
  sleep "0.$(printf '%03d' $((400 + RANDOM % 200)))"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  pid=0
  # A folder that is swapped in whole is whole at once; the profile folder's files are moved in
  # once committed, and are whole when the next start has completed them.
  [ "$when" = "at once" ] && check_save "round $round"
done
start "after the last kill" last
[ "$held" -eq 1 ] && check_save "round $kills, after the next start"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=0
echo "ok: $kills kills, each leaving one whole save; $cut of them cut a save off"
