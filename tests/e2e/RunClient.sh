#!/usr/bin/env bash
# Runs the real game client headless on a copy of the staged demo data folder and checks
# its log and exit status.
#   RunClient.sh <Brask> <data folder> <expected lines> <mode> [game.cfg replacement | folder]
#                [<file of the data folder>=<replacement> ...]
# A folder given instead of a game.cfg is copied over the data (its files replace or add);
# a game.cfg replacement of "-" leaves game.cfg as it is. Each further argument replaces one
# file of the copied data folder (a path with "/"); an empty replacement removes the file.
# Modes:
#   quit:           the client must log "Program init"; it then gets SIGTERM and must end
#                   with status 0.
#   quit:<line>:    the same once it has logged <line>, after a second to settle.
#   quit@<line>:    the same the moment it has logged <line> (the start of a log line).
#   quit2@<line>:   the same with two SIGTERMs in a row, as a signal to the process and to
#                   its group gives.
#   error:          the client must end by itself with a non-zero status.
# The expected lines must appear in logfile.txt in this order (other lines may come between;
# the time suffix is not compared); a line written "!<line>" must appear nowhere in it.
# With E2E_PIPE naming a file, a named pipe of that name is made in the copied data folder
# and named on the client's command line.
# With E2E_SAVE_FILES naming a file, the files the run left below save/ (their paths, one per
# line, sorted) must be exactly the lines of that file.
set -euo pipefail
client=$1 data=$2 expected=$3 mode=$4 config=${5:-}
source "$(dirname "$0")/LogLines.sh"
source "$(dirname "$0")/TimeLimit.sh"
shift $(($# < 5 ? $# : 5))

run=$(mktemp -d /tmp/brask-e2e-XXXXXX)
trap 'rm -rf "$run"' EXIT
cp -r "$data"/. "$run"/
rm -rf "$run/CMakeFiles" "$run/cmake_install.cmake" "$run/logfile.txt"
if [ -d "$config" ]; then
  cp -r "$config"/. "$run"/
elif [ -n "$config" ] && [ "$config" != - ]; then
  cp "$config" "$run/cfg/game.cfg"
fi
for replacement in "$@"; do
  file=${replacement%%=*} source=${replacement#*=}
  if [ -z "$source" ]; then rm -f "$run/$file"; else cp "$source" "$run/$file"; fi
done
cd "$run"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The software OpenGL driver leaves a few bytes behind in a module it has unloaded by the
# end, which the leak checker cannot attribute; the unit tests check the leaks of our code.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
arguments=()
if [ -n "${E2E_PIPE:-}" ]; then
  mkfifo "$E2E_PIPE"
  arguments=("$E2E_PIPE")
fi
test_frame_rate
"$client" "${arguments[@]}" >stdout.txt 2>&1 &
pid=$!

# Waits up to a generous minute (times the build's time factor) for the client to log a line or to end. The line comes to awk
# through the environment, where its backslashes stay as they are (not so with -v).
wait_for_line() {
  local deadline=$((SECONDS + $(time_limit 60)))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ -f logfile.txt ] && start=$1 awk 'index($0, ENVIRON["start"]) == 1 { found = 1 } END { exit !found }' logfile.txt &&
      return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.01
  done
  return 1
}

signals=0 settle=0
case "$mode" in
  quit) signals=1 after="Program init" ;;
  quit:*) signals=1 after=${mode#quit:} settle=1 ;;
  quit@*) signals=1 after=${mode#quit@} ;;
  quit2@*) signals=2 after=${mode#quit2@} ;;
esac
if [ "$signals" -gt 0 ]; then
  if ! wait_for_line "$after"; then
    echo "the client did not log '$after'"; cat logfile.txt stdout.txt 2>/dev/null
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
  fi
  # After a line of its own choosing the start-up settles before the quit.
  [ "$settle" -gt 0 ] && sleep 1
  kill -TERM "$pid"
  [ "$signals" -gt 1 ] && kill -TERM "$pid"
  mode=quit
fi

# The end, within a minute.
for _ in $(seq "$(time_limit 600)"); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the client did not end"; kill -KILL "$pid"; cat logfile.txt; exit 1
fi
set +e
wait "$pid"
status=$?
set -e

if [ "$mode" = quit ] && [ "$status" -ne 0 ]; then
  echo "exit status $status after a quit, expected 0"; cat logfile.txt stdout.txt; exit 1
fi
if [ "$mode" = error ] && [ "$status" -eq 0 ]; then
  echo "exit status 0 after an error, expected non-zero"; cat logfile.txt stdout.txt; exit 1
fi

# The expected lines in order, each matched against the log's lines without the suffix.
sed -E 's/\(Time:[0-9.]+, free sysmem:-?[0-9]+\)$//' logfile.txt >log.txt
expect_log_lines "$expected" log.txt || { echo "--- output:"; cat stdout.txt; exit 1; }

if [ -n "${E2E_SAVE_FILES:-}" ]; then
  (find save -type f 2>/dev/null || true) | LC_ALL=C sort >saved.txt
  if ! diff -u "$E2E_SAVE_FILES" saved.txt; then
    echo "the files written below save/ differ from $E2E_SAVE_FILES"; exit 1
  fi
fi
echo "ok: $mode, status $status"
